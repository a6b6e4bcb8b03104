// Tests of the media device on media generated here: lengths, real-time playback, notices, stale messages, errors.
#include "../common/media.h"
#include "../common/soundserver.h"
#include "platform/core/exceptions.h"
#include "platform/core/modules.h"
#include "platform/media/mediadevice.h"
#include "platform/media/mediaengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gst/gst.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The message an operation raised, or a null string when it raised nothing.
QString raised(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const EMCIDeviceError &error) {
        return error.message();
    }
    return {};
}

// Runs an encoding pipeline to its end; empty on success, else what went wrong.
QString runPipeline(const QString &description)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return text;
    }
    QString problem;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
        problem = u"did not finish"_s;
    } else {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            gst_message_parse_error(message, &error, nullptr);
            problem = QString::fromUtf8(error->message);
            g_clear_error(&error);
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return problem;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A private sound server for one test: playback goes to it while the
// test runs.
struct ServerInUse
{
    SoundServer server;
    ServerInUse() { qputenv("PULSE_SERVER", server.address().toUtf8()); }
    ~ServerInUse() { qunsetenv("PULSE_SERVER"); }
};

// Brings an open device, playing, into the idle state `how` names;
// returns the position it holds there.
int standIdle(MediaDevice &device, const QString &how)
{
    if (how == u"opened"_s)
        return device.position();
    if (!device.play(true) || !QTest::qWaitFor([&] { return device.position() > 300; }, 5000))
        return -1;
    const bool done = how == u"paused"_s ? device.pause() : how == u"stopped"_s ? device.stop() : device.seekToEnd();
    QCoreApplication::sendPostedEvents(); // the notice of the play cut short
    return done ? device.position() : -1;
}

// A media device that plays in silence at the pace of the clock, its sink
// chosen through the engine: the tests need no sound server, and play the
// same whether the machine has one or not.
struct SilentDevice : MediaDevice
{
    SilentDevice() { setAudioSink("fakesink"); }
};

// Waits, within a bound, until the device's position has reached `ms`.
bool reaches(MediaDevice &device, int ms)
{
    return QTest::qWaitFor([&] { return device.position() >= ms; }, 5000);
}

// Takes the decoders of `caps` out of GStreamer's registry for as long as it
// lives, as if they were not installed, and puts them back as it goes.
struct HiddenDecoders
{
    QList<GstPluginFeature *> hidden;
    explicit HiddenDecoders(const char *caps)
    {
        GstCaps *wanted = gst_caps_from_string(caps);
        GList *all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
        GList *usable = gst_element_factory_list_filter(all, wanted, GST_PAD_SINK, FALSE);
        for (GList *item = usable; item; item = item->next) {
            // Not the decoding bins, whose pads take anything.
            if (strstr(gst_element_factory_get_metadata(GST_ELEMENT_FACTORY(item->data), GST_ELEMENT_METADATA_KLASS),
                       "Bin"))
                continue;
            auto *feature = GST_PLUGIN_FEATURE(gst_object_ref(item->data));
            gst_registry_remove_feature(gst_registry_get(), feature);
            hidden << feature;
        }
        gst_plugin_feature_list_free(usable);
        gst_plugin_feature_list_free(all);
        gst_caps_unref(wanted);
    }
    ~HiddenDecoders()
    {
        for (GstPluginFeature *feature : std::as_const(hidden)) {
            gst_registry_add_feature(gst_registry_get(), feature); // takes our reference
        }
    }
};

// The longest time the event loop went without running a 10 ms timer while
// `during` ran and then for `settleMs` more: how long the windows would have
// been deaf.
qint64 longestStall(const std::function<void()> &during, int settleMs = 0)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticks.start(10);
    const qint64 before = clock.elapsed();
    during();
    longest = std::max(longest, clock.elapsed() - std::max(before, last));
    last = clock.elapsed();
    QTest::qWait(settleMs);
    return longest;
}

// Runs a test's `body`, measuring how long the event loop went without
// running a timer meanwhile; the figure is printed under `what` and must stay
// within what a user would not notice as a frozen window.
void withinStallBound(const char *what, const std::function<void()> &body)
{
    const qint64 stall = longestStall(body);
    if (QTest::currentTestFailed())
        return;
    qInfo("%s: longest stall %lld ms", what, stall);
    QVERIFY2(stall < 200, qPrintable(u"%1 ms"_s.arg(stall)));
}

} // namespace

// Opens a fixture or fails the test with the device's own message.
#define OPEN(device, name)                                                                   \
    do {                                                                                     \
        const QString why_ = raised([&] { (device).open(path(name)); });                     \
        QVERIFY2(why_.isNull(), qPrintable(why_));                                           \
    } while (false)

class TestMedia : public QObject
{
    Q_OBJECT

public:
    // 44100 Hz mono 16-bit: 88200 bytes a second.
    static constexpr int WavBytesPerSecond = 88200;

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void generate(const QString &name, const QString &elements)
    {
        const QString problem = runPipeline(elements + u" ! filesink location=\""_s + path(name) + u'"');
        QVERIFY2(problem.isEmpty(), qPrintable(name + u": "_s + problem));
        QVERIFY2(QFileInfo(path(name)).size() > 0, qPrintable(name));
    }

    // An audio tone of tenths of a second, as raw 16-bit mono at 44.1 kHz.
    static QString tone(int tenths)
    {
        return u"audiotestsrc num-buffers=%1 samplesperbuffer=4410 ! audio/x-raw,format=S16LE,rate=44100,channels=1"_s
            .arg(tenths);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        gst_init(nullptr, nullptr);
        generate(u"tone.wav"_s, tone(20) + u" ! wavenc"_s);
        generate(u"tone.ogg"_s, tone(20) + u" ! audioconvert ! vorbisenc ! oggmux"_s);
        generate(u"tone.mp3"_s, tone(20) + u" ! audioconvert ! lamemp3enc target=bitrate cbr=true bitrate=128"_s);
        generate(u"short.wav"_s, tone(3) + u" ! wavenc"_s);
        generate(u"long.wav"_s, tone(100) + u" ! wavenc"_s);
        generate(u"video.ogv"_s,
                 u"videotestsrc num-buffers=25 ! video/x-raw,width=160,height=120,framerate=25/1 ! theoraenc ! oggmux"_s);
        // Pictures and sound, 3 s.
        generate(u"film.ogv"_s,
                 tone(30) + u" ! audioconvert ! vorbisenc ! mux. videotestsrc num-buffers=30 ! "
                            "video/x-raw,width=160,height=120,framerate=10/1 ! theoraenc ! oggmux name=mux"_s);
        // 30 s of WebM, and a copy with a stretch of its middle overwritten.
        generate(u"long.webm"_s,
                 tone(300) + u" ! audioconvert ! vorbisenc ! mux. videotestsrc num-buffers=300 ! "
                             "video/x-raw,width=160,height=120,framerate=10/1 ! "
                             "vp8enc deadline=1 keyframe-max-dist=30 ! webmmux name=mux"_s);
        QByteArray webm = readAll(path(u"long.webm"_s));
        QVERIFY(webm.size() > 10000);
        QRandomGenerator damage(20261213);
        for (qsizetype i = webm.size() / 2; i < webm.size() / 2 + webm.size() / 20; ++i)
            webm[i] = char(damage.bounded(256));
        QVERIFY(writeAll(path(u"damaged.webm"_s), webm));
        // An animated GIF of 3 s that loops for ever.
        QProcess convert;
        convert.start(u"convert"_s, {u"-size"_s, u"64x48"_s, u"-delay"_s, u"50"_s, u"xc:red"_s, u"xc:green"_s,
                                      u"xc:blue"_s, u"xc:yellow"_s, u"xc:white"_s, u"xc:black"_s, u"-loop"_s,
                                      u"0"_s, path(u"looping.gif"_s)});
        QVERIFY2(convert.waitForFinished(30000) && convert.exitCode() == 0, convert.readAllStandardError().constData());

        // Damaged and foreign files.
        const QByteArray wav = readAll(path(u"tone.wav"_s));
        const qsizetype dataChunk = wav.indexOf("data");
        QVERIFY(dataChunk > 0);
        const qsizetype samples = dataChunk + 8;
        QVERIFY(writeAll(path(u"header-cut.wav"_s), wav.left(30)));
        // Half a second of the two the header announces.
        QVERIFY(writeAll(path(u"data-cut.wav"_s), wav.left(samples + WavBytesPerSecond / 2)));
        QVERIFY(writeAll(path(u"silence.wav"_s), wav.left(samples)));
        QVERIFY(writeAll(path(u"empty.mp3"_s), QByteArray()));
        QByteArray noise(20000, Qt::Uninitialized);
        QRandomGenerator random(20240611); // fixed: the same bytes on every run
        for (char &byte : noise)
            byte = char(random.bounded(256));
        QVERIFY(writeAll(path(u"noise.mp3"_s), noise));
        QByteArray text;
        for (int line = 1; line <= 50; ++line)
            text += "This is line " + QByteArray::number(line) + " of a plain text file.\n";
        QVERIFY(writeAll(path(u"letter.mp3"_s), text));
        // A standard MIDI file: one track holding only its end.
        QVERIFY(writeAll(path(u"tune.mid"_s),
                         QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xff\x2f\0", 26)));
        QVERIFY(QDir(m_dir.path()).mkdir(u"folder.mp3"_s));
        QVERIFY(writeAll(path(u"locked.mp3"_s), readAll(path(u"tone.mp3"_s))));
        QVERIFY(QFile::setPermissions(path(u"locked.mp3"_s), QFileDevice::Permissions()));
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"pipe.mp3"_s)).constData(), 0600), 0);
        // A socket's name in the file system, and a device behind a media name.
        QVERIFY(makeSocketFile(path(u"socket.mp3"_s)));
        QVERIFY(QFile::link(u"/dev/null"_s, path(u"null.mp3"_s)));

        // The same media under names that need escaping in a URI.
        QVERIFY(QFile::copy(path(u"tone.wav"_s), path(u"with spaces and #hash.wav"_s)));
        QVERIFY(QFile::copy(path(u"tone.ogg"_s), path(u"Песня номер один.ogg"_s)));
        QVERIFY(QFile::copy(path(u"tone.mp3"_s), path(u"Ёлка – 日本 ♫ 100%.mp3"_s)));
    }

    void errorTextsCoverEveryCode()
    {
        // The codes run without gaps from NoError up to ErrorCodeEnd.
        QStringList seen;
        for (int code = MediaDevice::NoError; code < MediaDevice::ErrorCodeEnd; ++code) {
            const QString text = MediaDevice::errorText(code);
            QVERIFY2(!text.isEmpty() && text != u"Unknown error code"_s, qPrintable(QString::number(code)));
            QVERIFY2(!seen.contains(text), qPrintable(QString::number(code)));
            seen << text;
        }
    }

    void errorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("no device") << int(MediaDevice::DeviceNotOpen) << u"No MCI device open"_s;
        QTest::newRow("timeout names the bound")
            << int(MediaDevice::OpenTimedOut) << u"The file did not become ready to play within 10 seconds"_s;
        QTest::newRow("negative") << -1 << u"Unknown error code"_s;
        QTest::newRow("one past the last") << int(Media::ErrorCodeEnd) << u"Unknown error code"_s;
        QTest::newRow("large") << 0x7fffffff << u"Unknown error code"_s;
    }

    void errorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(MediaDevice::errorText(code), text);
    }

    void deviceTypeFor_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("deviceType");
        QTest::newRow("wav") << u"/music/a.wav"_s << u"waveaudio"_s;
        QTest::newRow("upper case") << u"/music/A.WAV"_s << u"waveaudio"_s;
        QTest::newRow("midi") << u"song.mid"_s << u"sequencer"_s;
        QTest::newRow("rmi") << u"song.rmi"_s << u"sequencer"_s;
        QTest::newRow("avi") << u"film.avi"_s << u"avivideo"_s;
        QTest::newRow("mp3") << u"song.mp3"_s << u"mpegvideo"_s;
        QTest::newRow("ogg") << u"song.ogg"_s << u"mpegvideo"_s;
        QTest::newRow("only the last dot") << u"song.wav.mp3"_s << u"mpegvideo"_s;
        QTest::newRow("dot in a folder") << u"/disc.wav/track"_s << u"mpegvideo"_s;
        QTest::newRow("unknown") << u"notes.xyz"_s << u"mpegvideo"_s;
    }

    void deviceTypeFor()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, deviceType);
        QCOMPARE(MediaDevice::deviceTypeFor(fileName), deviceType);
    }

    void openMeasuresLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("wav") << u"tone.wav"_s << u"waveaudio"_s << 2000 << 2;
        QTest::newRow("ogg") << u"tone.ogg"_s << u"mpegvideo"_s << 2000 << 30;
        // The encoder pads the last frame; the parser estimates from the bit rate.
        QTest::newRow("mp3") << u"tone.mp3"_s << u"mpegvideo"_s << 2000 << 80;
        QTest::newRow("wav cut in its data") << u"data-cut.wav"_s << u"waveaudio"_s << 500 << 2;
        QTest::newRow("video") << u"video.ogv"_s << u"mpegvideo"_s << 1000 << 45;
    }

    void openMeasuresLength()
    {
        QFETCH(QString, name);
        QFETCH(QString, deviceType);
        QFETCH(int, expected);
        QFETCH(int, tolerance);
        SilentDevice device;
        OPEN(device, name);
        QVERIFY(device.isOpen());
        QCOMPARE(device.fileName(), path(name));
        QCOMPARE(device.deviceType(), deviceType);
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QVERIFY(device.canPlay());
        QCOMPARE(device.position(), 0);
        QVERIFY2(qAbs(device.length() - expected) <= tolerance, qPrintable(QString::number(device.length())));
    }

    // Files whose length only their frames tell: MPEG audio without a Xing,
    // Info or VBRI frame and raw ADTS AAC, encoded at a varying rate (silence
    // costs little, noise much), so that the rate of the first frames says
    // nothing of the whole. `seconds` of each half.
    void lengthOfFramesAtOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstHalf");
        QTest::addColumn<QString>("secondHalf");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("encoder");
        const QString mp3 = u"lamemp3enc"_s;
        const QString aac = u"avenc_aac ! aacparse ! audio/mpeg,stream-format=adts"_s;
        QTest::newRow("VBR MP3, quiet then loud") << u"ql.mp3"_s << u"silence"_s << u"white-noise"_s << 30 << mp3;
        QTest::newRow("VBR MP3, loud then quiet") << u"lq.mp3"_s << u"white-noise"_s << u"silence"_s << 30 << mp3;
        QTest::newRow("VBR MP3 with ID3v2 and APE tags")
            << u"tagged.mp3"_s << u"silence"_s << u"white-noise"_s << 10 << mp3 + u" ! id3v2mux ! apev2mux"_s;
        QTest::newRow("VBR MP3 with a Xing frame")
            << u"xing.mp3"_s << u"silence"_s << u"white-noise"_s << 10 << mp3 + u" ! mpegaudioparse ! xingmux"_s;
        QTest::newRow("MPEG-2 layer III, quiet then loud")
            << u"ql-22k.mp3"_s << u"silence"_s << u"white-noise"_s << 10 << u"audioresample ! audio/x-raw,rate=22050 ! lamemp3enc"_s;
        QTest::newRow("ADTS AAC, quiet then loud") << u"ql.aac"_s << u"silence"_s << u"white-noise"_s << 15 << aac;
        QTest::newRow("ADTS AAC, loud then quiet") << u"lq.aac"_s << u"white-noise"_s << u"silence"_s << 15 << aac;
    }

    void lengthOfFramesAtOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstHalf);
        QFETCH(QString, secondHalf);
        QFETCH(int, seconds);
        QFETCH(QString, encoder);
        // 1024-sample buffers: a tenth of a second is not a whole number of them.
        const int buffers = seconds * 44100 / 1024;
        const QString half = u"audiotestsrc wave=%1 num-buffers=%2 samplesperbuffer=1024 ! "
                             "audio/x-raw,format=S16LE,rate=44100,channels=2 ! c. "_s;
        const QString problem = runPipeline(u"concat name=c ! identity single-segment=true ! audioconvert ! "_s + encoder + u" ! filesink location=\""_s
                                            + path(name) + u"\" "_s + half.arg(firstHalf).arg(buffers)
                                            + half.arg(secondHalf).arg(buffers));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int truth = int(2LL * buffers * 1024 * 1000 / 44100);

        SilentDevice device;
        // Measuring the frames is part of the open: it must not freeze the windows.
        withinStallBound(QTest::currentDataTag(), [&] {
            OPEN(device, name);
            QVERIFY2(qAbs(device.length() - truth) <= 500,
                     qPrintable(u"length %1, made %2"_s.arg(device.length()).arg(truth)));
            // Half way through, the bar shows about half.
            QVERIFY(device.seekTo(truth / 2));
            const int percent = int(100.0 * device.position() / device.length());
            QVERIFY2(qAbs(percent - 50) <= 3, qPrintable(QString::number(percent)));
        });
    }

    // Matroska files that tell no length, or a forged one, at open: played
    // through, the position never passes the length, the bar never shows the
    // end before it, and the length is right at the end.
    void lengthFoundWhilePlaying_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written"); // whether the file has a duration element
        QTest::addColumn<double>("duration"); // in ms, as written there
        QTest::newRow("no duration") << u"none.mkv"_s << false << 0.0;
        QTest::newRow("duration 0") << u"zero.mkv"_s << true << 0.0;
        QTest::newRow("negative duration") << u"negative.mkv"_s << true << -5000.0;
        QTest::newRow("NaN duration") << u"nan.mkv"_s << true << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("duration 1e15 ms") << u"huge.mkv"_s << true << 1e15;
        QTest::newRow("infinite duration") << u"infinite.mkv"_s << true << std::numeric_limits<double>::infinity();
        QTest::newRow("duration a million seconds") << u"million.mkv"_s << true << 1e9;
    }

    void lengthFoundWhilePlaying()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QFETCH(double, duration);
        constexpr int truth = 3000;
        const QString source = u"audiotestsrc num-buffers=%1 samplesperbuffer=441 ! "
                               "audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! "_s
                                   .arg(truth / 10);
        if (!written) {
            // As a stream is written: no duration, no index.
            generate(name, source + u"matroskamux streamable=true"_s);
        } else {
            generate(name, source + u"matroskamux"_s);
            // The muxer writes the duration as an 8-byte float (element 0x4489).
            QByteArray bytes = readAll(path(name));
            const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
            QVERIFY(at > 0);
            quint64 bits = 0;
            std::memcpy(&bits, &duration, 8);
            for (int i = 0; i < 8; ++i)
                bytes[at + 3 + i] = char(bits >> (56 - 8 * i));
            QVERIFY(writeAll(path(name), bytes));
        }

        SilentDevice device;
        withinStallBound(QTest::currentDataTag(), [&] { playsThroughWithinItsLength(device, name, truth); });
    }

    void playsThroughWithinItsLength(MediaDevice &device, const QString &name, int truth)
    {
        OPEN(device, name);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(false));
        QElapsedTimer clock;
        clock.start();
        int ticks = 0;
        while (notices.isEmpty() && clock.elapsed() < truth + 5000) {
            QTest::qWait(100);
            const int position = device.position(), length = device.length();
            ++ticks;
            QVERIFY2(position <= length, qPrintable(u"position %1 past length %2"_s.arg(position).arg(length)));
            if (notices.isEmpty() && device.mode() == MediaDevice::Playing && clock.elapsed() < truth - 500)
                QVERIFY2(position < length, qPrintable(u"the end shown at %1 ms"_s.arg(position)));
        }
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
        QVERIFY(ticks > 10);
        QVERIFY2(qAbs(device.length() - truth) <= 500, qPrintable(QString::number(device.length())));
        QCOMPARE(device.position(), device.length());
    }

    void playRunsInRealTime()
    {
        SilentDevice device;
        OPEN(device, u"tone.wav"_s);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.play(true));
        QVERIFY2(clock.elapsed() < 250, "play() must return at once");
        QCOMPARE(device.mode(), MediaDevice::Playing);
        QVERIFY2(reaches(device, 300), qPrintable(QString::number(device.position())));
        // Never ahead of the time since the play: the sink keeps to the clock.
        const int position = device.position();
        QVERIFY2(position <= clock.elapsed() + 100,
                 qPrintable(u"%1 after %2 ms"_s.arg(position).arg(clock.elapsed())));
        // Polled as the progress tick does, for more than a second (so the
        // position is also carried forward between queries): it never goes
        // back, and keeps pace with the clock.
        QElapsedTimer span;
        span.start();
        int last = device.position();
        const int first = last;
        while (span.elapsed() < 1200) {
            QTest::qWait(100);
            const int now = device.position();
            QVERIFY2(now >= last, qPrintable(u"%1 after %2"_s.arg(now).arg(last)));
            last = now;
        }
        const int moved = last - first, elapsed = int(span.elapsed());
        QVERIFY2(qAbs(moved - elapsed) < 200, qPrintable(u"moved %1 ms in %2 ms"_s.arg(moved).arg(elapsed)));
        // Paused, it stands still: the wait gives it time to move, were it to.
        QVERIFY(device.pause());
        const int paused = device.position();
        QTest::qWait(300);
        QCOMPARE(device.position(), paused);
    }

    void pauseHoldsAndResumeContinues()
    {
        SilentDevice device;
        OPEN(device, u"tone.wav"_s);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.play(true));
        QVERIFY(reaches(device, 200));
        QVERIFY(device.pause());
        QCOMPARE(device.mode(), MediaDevice::Paused);
        const int held = device.position();
        QVERIFY2(held >= 200 && held <= clock.elapsed() + 100, qPrintable(QString::number(held)));
        // Time to move, were it to: it holds.
        QTest::qWait(300);
        QCOMPARE(device.position(), held);
        QVERIFY(device.pause()); // pausing again keeps it paused
        QCOMPARE(device.mode(), MediaDevice::Paused);
        clock.restart();
        QVERIFY(device.resume());
        QCOMPARE(device.mode(), MediaDevice::Playing);
        // On from where it was held, in real time.
        QVERIFY2(reaches(device, held + 150), qPrintable(u"%1 -> %2"_s.arg(held).arg(device.position())));
        const int later = device.position();
        QVERIFY2(later <= held + clock.elapsed() + 100, qPrintable(u"%1 -> %2"_s.arg(held).arg(later)));
    }

    void stopKeepsPositionAndPlayGoesOn()
    {
        SilentDevice device;
        OPEN(device, u"tone.wav"_s);
        QVERIFY(!device.pause()); // not playing: refused, nothing raised
        QVERIFY(!device.resume());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.play(true));
        QVERIFY(reaches(device, 200));
        QVERIFY(device.stop());
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        const int held = device.position();
        QVERIFY2(held >= 200 && held <= clock.elapsed() + 100, qPrintable(QString::number(held)));
        QVERIFY(!device.resume()); // only a paused device resumes
        // Time to move, were it to: it holds.
        QTest::qWait(200);
        QCOMPARE(device.position(), held);
        QVERIFY(device.play(true)); // not at the end: no rewind
        QVERIFY2(device.position() < held + 150, qPrintable(QString::number(device.position())));
        QVERIFY2(reaches(device, held + 80), qPrintable(QString::number(device.position())));
    }

    void seekToEndAndBack()
    {
        SilentDevice device;
        OPEN(device, u"tone.ogg"_s);
        QVERIFY(device.play(true));
        QTRY_VERIFY(device.position() > 0);
        QVERIFY(device.seekToEnd());
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QCOMPARE(device.position(), device.length());
        // Time to move, were it to: it stays at the end.
        QTest::qWait(200);
        QCOMPARE(device.position(), device.length());
        QVERIFY(!device.resume());

        QVERIFY(device.seekToStart());
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QCOMPARE(device.position(), 0);
        QVERIFY(device.seekToEnd()); // from stopped too
        QCOMPARE(device.position(), device.length());
    }

    void playAtTheEndRewinds()
    {
        SilentDevice device;
        OPEN(device, u"tone.mp3"_s);
        QVERIFY(device.seekToEnd());
        QSignalSpy jumps(&device, &MediaDevice::jumped);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.play(true));
        QCOMPARE(device.mode(), MediaDevice::Playing);
        QCOMPARE(jumps.count(), 1); // the rewind, told as a jump to the start
        QCOMPARE(jumps.at(0).at(0).toInt(), 0);
        QVERIFY2(device.position() < 150, qPrintable(QString::number(device.position())));
        // Playing on from the start, in real time.
        QVERIFY2(reaches(device, 200), qPrintable(QString::number(device.position())));
        const int position = device.position();
        QVERIFY2(position <= clock.elapsed() + 100, qPrintable(QString::number(position)));
    }

    void playAtTheEndWithoutRewindEndsAtOnce()
    {
        SilentDevice device;
        OPEN(device, u"tone.wav"_s);
        QVERIFY(device.seekToEnd());
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(false));
        QCOMPARE(notices.count(), 0); // notices come through the event loop, never from inside the call
        QVERIFY(notices.wait(1000));
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QCOMPARE(device.position(), device.length());
    }

    void endOfMediumNotice()
    {
        SilentDevice device;
        OPEN(device, u"short.wav"_s);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        QVERIFY(notices.wait(2000));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QCOMPARE(device.length(), 300);
        QCOMPARE(device.position(), device.length());
        // And the next play starts over.
        QVERIFY(device.play(true));
        QVERIFY2(device.position() < 150, qPrintable(QString::number(device.position())));
        QVERIFY(notices.wait(2000));
        QCOMPARE(notices.count(), 2);
    }

    void endOfMediumNoticeInsideModalBox()
    {
        SilentDevice device;
        OPEN(device, u"short.wav"_s);
        QMessageBox box(QMessageBox::Information, u"Kavro"_s, u"Playing"_s);
        QList<MediaDevice::NotifyValue> seen;
        MediaDevice::Mode modeThen = MediaDevice::NotReady;
        connect(&device, &MediaDevice::notify, &box, [&](MediaDevice::NotifyValue value) {
            seen << value;
            modeThen = device.mode();
            box.done(0);
        });
        QTimer::singleShot(3000, &box, [&box] { box.done(1); });
        QVERIFY(device.play(true));
        QCOMPARE(box.exec(), 0); // closed by the notice, not by the guard
        QCOMPARE(seen, QList<MediaDevice::NotifyValue>{MediaDevice::Successful});
        QCOMPARE(modeThen, MediaDevice::Stopped);
    }

    void pausedJustBeforeTheEndStillEnds()
    {
        SilentDevice device;
        OPEN(device, u"short.wav"_s);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        // Keep the event loop away while the medium ends, so that the end of
        // stream waits in the queue when the pause comes.
        QThread::msleep(700);
        QVERIFY(device.pause());
        // The queued end of stream is handled (and ignored) before the notice that follows it.
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(device.mode(), MediaDevice::Paused);
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Aborted);
        QVERIFY(device.resume());
        QVERIFY(notices.wait(2000));
        QCOMPARE(notices.at(1).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QCOMPARE(device.position(), device.length());
    }

    void cutShortPlaybackIsReported_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("notice");
        QTest::addColumn<int>("mode");
        QTest::newRow("pause") << u"pause"_s << int(MediaDevice::Aborted) << int(MediaDevice::Paused);
        QTest::newRow("stop") << u"stop"_s << int(MediaDevice::Aborted) << int(MediaDevice::Stopped);
        QTest::newRow("seek to end") << u"seekToEnd"_s << int(MediaDevice::Aborted) << int(MediaDevice::Stopped);
        QTest::newRow("seek to start") << u"seekToStart"_s << int(MediaDevice::Aborted) << int(MediaDevice::Stopped);
        QTest::newRow("play again") << u"play"_s << int(MediaDevice::Superseded) << int(MediaDevice::Playing);
    }

    void cutShortPlaybackIsReported()
    {
        QFETCH(QString, operation);
        QFETCH(int, notice);
        QFETCH(int, mode);
        SilentDevice device;
        OPEN(device, u"tone.wav"_s);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        QTRY_VERIFY(device.position() > 0); // playing for real before it is cut short
        const QHash<QString, std::function<bool()>> operations = {
            {u"pause"_s, [&] { return device.pause(); }},
            {u"stop"_s, [&] { return device.stop(); }},
            {u"seekToEnd"_s, [&] { return device.seekToEnd(); }},
            {u"seekToStart"_s, [&] { return device.seekToStart(); }},
            {u"play"_s, [&] { return device.play(true); }},
        };
        QVERIFY(operations.value(operation)());
        QCOMPARE(int(device.mode()), mode);
        QCOMPARE(notices.count(), 0);
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(int(notices.at(0).at(0).value<MediaDevice::NotifyValue>()), notice);
    }

    void mediumWithoutSamplesEndsAtOnce()
    {
        SilentDevice device;
        OPEN(device, u"silence.wav"_s);
        QCOMPARE(device.length(), 0);
        QCOMPARE(device.position(), 0);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        QVERIFY(notices.wait(1000));
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QCOMPARE(device.position(), 0);
        QVERIFY(device.play(true)); // and again, from its end
        QVERIFY(notices.wait(1000));
        QCOMPARE(notices.count(), 2);
    }

    void lateMessagesOfAClosedDeviceAreDropped()
    {
        SilentDevice device;
        QSignalSpy notices(&device, &MediaDevice::notify);
        OPEN(device, u"short.wav"_s);
        QVERIFY(device.play(true));
        // The first medium ends while the event loop is away: its end-of-stream
        // is posted but not yet handled when the second medium opens and plays.
        QThread::msleep(700);
        OPEN(device, u"tone.wav"_s);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.play(true));
        // Time for the stale end-of-stream to be handled: it tells nothing.
        QTest::qWait(300);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(device.mode(), MediaDevice::Playing);
        // The second medium plays on from its start.
        QVERIFY2(reaches(device, 100), qPrintable(QString::number(device.position())));
        const int position = device.position();
        QVERIFY2(position <= clock.elapsed() + 100, qPrintable(QString::number(position)));
    }

    void closeDropsPendingNotices()
    {
        SilentDevice device;
        QSignalSpy notices(&device, &MediaDevice::notify);
        OPEN(device, u"short.wav"_s);
        QVERIFY(device.play(true));
        QTRY_VERIFY(device.position() > 0);
        QVERIFY(device.stop()); // posts an aborted notice that the close overtakes
        device.close();
        QVERIFY(!device.isOpen());
        QCOMPARE(device.mode(), MediaDevice::NotReady);
        QCOMPARE(device.deviceType(), QString());
        QCOMPARE(device.fileName(), QString());
        device.close(); // closing twice is harmless
        OPEN(device, u"tone.wav"_s); // the notice must not surface as this one's
        // Time for the dropped notice to come, were it not dropped.
        QTest::qWait(500);
        QCOMPARE(notices.count(), 0);
    }

    // The sound output is the one chosen, from the next open on, and stays
    // chosen: a name the playback service does not know fails the open.
    void audioSinkIsTheChosenOne()
    {
        MediaDevice device;
        device.setAudioSink("kavro-no-such-sink");
        QString why = raised([&] { device.open(path(u"tone.wav"_s)); });
        QVERIFY2(why.startsWith(MediaDevice::errorText(MediaDevice::OutputUnavailable)), qPrintable(why));
        QVERIFY2(why.contains(u"kavro-no-such-sink"_s), qPrintable(why));
        QVERIFY(!device.isOpen());
        why = raised([&] { device.open(path(u"short.wav"_s)); });
        QVERIFY2(why.contains(u"kavro-no-such-sink"_s), qPrintable(why));
        // Chosen while open, it holds from the next open on.
        device.setAudioSink("fakesink");
        OPEN(device, u"short.wav"_s);
        device.setAudioSink("kavro-no-such-sink");
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        QVERIFY(notices.wait(2000));
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
        QVERIFY(!raised([&] { device.open(path(u"short.wav"_s)); }).isNull());
    }

    void nonAsciiNamesPlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces and hash") << u"with spaces and #hash.wav"_s;
        QTest::newRow("cyrillic") << u"Песня номер один.ogg"_s;
        QTest::newRow("mixed scripts and percent") << u"Ёлка – 日本 ♫ 100%.mp3"_s;
    }

    void nonAsciiNamesPlay()
    {
        QFETCH(QString, name);
        SilentDevice device;
        OPEN(device, name);
        QVERIFY(qAbs(device.length() - 2000) <= 80);
        QVERIFY(device.play(true));
        QTRY_VERIFY2(device.position() >= 150, qPrintable(QString::number(device.position())));
    }

    void videoPlaysWithoutAWindow()
    {
        SilentDevice device;
        OPEN(device, u"video.ogv"_s);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.play(true));
        QVERIFY2(reaches(device, 200), qPrintable(QString::number(device.position())));
        const int position = device.position();
        QVERIFY2(position <= clock.elapsed() + 100, qPrintable(QString::number(position)));
        QVERIFY(notices.wait(2000));
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Successful);
    }

    void operationsNeedAnOpenDevice_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *name : {"length", "play", "play without rewind", "pause", "resume", "stop", "seekToStart",
                                 "seekToEnd"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void operationsNeedAnOpenDevice()
    {
        QFETCH(QString, operation);
        SilentDevice device;
        const QHash<QString, std::function<void()>> operations = {
            {u"length"_s, [&] { device.length(); }},
            {u"play"_s, [&] { device.play(true); }},
            {u"play without rewind"_s, [&] { device.play(false); }},
            {u"pause"_s, [&] { device.pause(); }},
            {u"resume"_s, [&] { device.resume(); }},
            {u"stop"_s, [&] { device.stop(); }},
            {u"seekToStart"_s, [&] { device.seekToStart(); }},
            {u"seekToEnd"_s, [&] { device.seekToEnd(); }},
        };
        QCOMPARE(raised(operations.value(operation)), u"No MCI device open"_s);
        // The same after a device was open and a later open failed.
        OPEN(device, u"tone.wav"_s);
        QVERIFY(!raised([&] { device.open(path(u"missing.wav"_s)); }).isNull());
        QCOMPARE(raised(operations.value(operation)), u"No MCI device open"_s);
    }

    void queriesWithoutADeviceRaiseNothing()
    {
        SilentDevice device;
        QCOMPARE(raised([&] {
                     QCOMPARE(device.position(), 0);
                     QCOMPARE(device.mode(), MediaDevice::NotReady);
                     QVERIFY(!device.isOpen());
                     QVERIFY(!device.canPlay());
                     QCOMPARE(device.deviceType(), QString());
                 }),
                 QString());
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("detail"); // a part of the text after the code's own
        QTest::newRow("missing file") << u"missing.wav"_s << int(MediaDevice::FileNotFound) << QString();
        QTest::newRow("no name") << QString() << int(MediaDevice::FileNotFound) << QString();
        QTest::newRow("empty file") << u"empty.mp3"_s << int(MediaDevice::NotMediaFile) << QString();
        QTest::newRow("random bytes") << u"noise.mp3"_s << int(MediaDevice::NotMediaFile) << QString();
        QTest::newRow("text file") << u"letter.mp3"_s << int(MediaDevice::NotMediaFile) << QString();
        QTest::newRow("wav cut in its header") << u"header-cut.wav"_s << int(MediaDevice::DamagedFile) << QString();
        QTest::newRow("folder") << u"folder.mp3"_s << int(MediaDevice::NotMediaFile) << QString();
        QTest::newRow("no midi decoder") << u"tune.mid"_s << int(MediaDevice::MissingPlugin) << u"midi"_s;
        QTest::newRow("unreadable") << u"locked.mp3"_s << int(MediaDevice::AccessDenied) << QString();
        QTest::newRow("named pipe") << u"pipe.mp3"_s << int(MediaDevice::NamedPipe) << QString();
        QTest::newRow("socket") << u"socket.mp3"_s << int(MediaDevice::Socket) << QString();
        QTest::newRow("device behind a link") << u"null.mp3"_s << int(MediaDevice::Device) << QString();
    }

    void openErrors()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QString, detail);
        if (code == MediaDevice::AccessDenied && ::geteuid() == 0)
            QSKIP("root reads every file");
        if (code == MediaDevice::MissingPlugin) {
            GstCaps *midi = gst_caps_from_string("audio/midi");
            GList *all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE,
                                                               GST_RANK_MARGINAL);
            GList *usable = gst_element_factory_list_filter(all, midi, GST_PAD_SINK, FALSE);
            const bool decodable = usable != nullptr;
            gst_plugin_feature_list_free(usable);
            gst_plugin_feature_list_free(all);
            gst_caps_unref(midi);
            if (decodable)
                QSKIP("a MIDI decoder is installed here");
        }
        SilentDevice device;
        OPEN(device, u"tone.wav"_s); // the failed open must close this one
        QElapsedTimer clock;
        clock.start();
        const QString message = raised([&] { device.open(name.isEmpty() ? QString() : path(name)); });
        // What is not a regular file is refused before anything waits on it.
        if (code == MediaDevice::NamedPipe || code == MediaDevice::Socket || code == MediaDevice::Device)
            QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        // The code's own text, naming the file where there is one.
        QVERIFY2(message.startsWith(MediaDevice::errorText(code, name.isEmpty() ? QString() : path(name))),
                 qPrintable(message));
        QVERIFY2(message.contains(detail, Qt::CaseInsensitive), qPrintable(message));
        QVERIFY(!device.isOpen());
        QCOMPARE(device.mode(), MediaDevice::NotReady);
        QCOMPARE(device.position(), 0);
        // The device is not spoiled by the failure.
        OPEN(device, u"short.wav"_s);
        QCOMPARE(device.length(), 300);
    }

    void troubledFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("hidden"); // decoders taken away, by what they decode
        QTest::addColumn<int>("openCode");      // what the open raises
        QTest::addColumn<int>("toldCode");      // what the device tells after an open that went through
        QTest::addColumn<QString>("detail");
        QTest::newRow("looping animated GIF")
            << u"looping.gif"_s << QByteArray() << int(MediaDevice::PictureFile) << 0 << QString();
        QTest::newRow("video without its decoder")
            << u"film.ogv"_s << QByteArray("video/x-theora") << int(MediaDevice::NoError)
            << int(MediaDevice::PartlyPlayable) << u"theora"_s;
        QTest::newRow("video alone without its decoder")
            << u"video.ogv"_s << QByteArray("video/x-theora") << int(MediaDevice::MissingPlugin) << 0 << u"theora"_s;
        QTest::newRow("WebM damaged in its middle")
            << u"damaged.webm"_s << QByteArray() << int(MediaDevice::NoError) << 0 << QString();
    }

    // Files that cannot be played as they are: refused with a clear message,
    // or played as far as they can be with the user told what is missing or
    // broken. None leaves the event loop waiting or a core spinning.
    void troubledFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, hidden);
        QFETCH(int, openCode);
        QFETCH(int, toldCode);
        QFETCH(QString, detail);
        std::unique_ptr<HiddenDecoders> hide;
        if (!hidden.isEmpty()) {
            hide = std::make_unique<HiddenDecoders>(hidden.constData());
            QVERIFY(!hide->hidden.isEmpty());
        }
        SilentDevice device;
        withinStallBound(QTest::currentDataTag(), [&] { playsWhatCanBePlayed(device, name, openCode, toldCode, detail); });
    }

    void playsWhatCanBePlayed(MediaDevice &device, const QString &name, int openCode, int toldCode, const QString &detail)
    {
        QSignalSpy notices(&device, &MediaDevice::notify);
        const QString message = raised([&] { device.open(path(name)); });
        if (openCode != MediaDevice::NoError) {
            QVERIFY2(message.startsWith(MediaDevice::errorText(openCode, path(name))), qPrintable(message));
            QVERIFY2(message.contains(detail, Qt::CaseInsensitive), qPrintable(message));
            QVERIFY(!device.isOpen());
            return;
        }
        QVERIFY2(message.isNull(), qPrintable(message));
        if (toldCode != MediaDevice::NoError) {
            // Told once, by the notice that follows the open; the device stays open.
            QVERIFY(notices.wait(1000));
            QCOMPARE(notices.last().at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Failure);
            const QString told = raised([&] { device.raisePlaybackFailure(); });
            QVERIFY2(told.startsWith(MediaDevice::errorText(toldCode, path(name))), qPrintable(told));
            QVERIFY2(told.contains(detail, Qt::CaseInsensitive), qPrintable(told));
            QCOMPARE(raised([&] { device.raisePlaybackFailure(); }), QString());
            QVERIFY(device.isOpen());
            notices.clear();
        }
        // What can play plays.
        if (name == u"damaged.webm"_s)
            QVERIFY(device.seekTo(13000));
        const int from = device.position();
        QVERIFY(device.play(true));
        QVERIFY2(QTest::qWaitFor([&] { return device.position() > from + 500 || !notices.isEmpty(); }, 5000),
                 qPrintable(QString::number(device.position())));
        if (name != u"damaged.webm"_s) {
            QVERIFY(notices.isEmpty());
            return;
        }
        // Through the damaged stretch: either GStreamer reports the damage,
        // and the user reads that the file is damaged, or the stream goes on
        // (or ends early) and nothing is said.
        const bool through = QTest::qWaitFor([&] { return !notices.isEmpty() || device.position() > 20000; }, 10000);
        const QString told = raised([&] { device.raisePlaybackFailure(); });
        if (!notices.isEmpty() && notices.last().at(0).value<MediaDevice::NotifyValue>() == MediaDevice::Failure)
            QVERIFY2(told.startsWith(MediaDevice::errorText(MediaDevice::DamagedFile, path(name))), qPrintable(told));
        else
            QVERIFY2(told.isNull(), qPrintable(told));
        qInfo("damaged WebM: %s at %d ms (%s), mode %d", notices.isEmpty() ? "no notice" : "a notice", device.position(), through ? "through" : "stuck",
              int(device.mode()));
    }

    void stuckPipelineIsLetGo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("stop") << u"stop"_s;
        QTest::newRow("pause") << u"pause"_s;
        QTest::newRow("seek") << u"seek"_s;
        QTest::newRow("close") << u"close"_s;
    }

    // A sound sink that stops answering for good (the test's own plug-in):
    // every command answers within the moment the windows may go deaf; the
    // pipeline is given up on once the usual bound has run out, the user is
    // told once, and the device goes on with the next file.
    void stuckPipelineIsLetGo()
    {
        QFETCH(QString, command);
        static GstPlugin *plugin = [] {
            GError *error = nullptr;
            GstPlugin *loaded = gst_plugin_load_file(KAVRO_STALL_PLUGIN_DIR "/libkavrostall.so", &error);
            g_clear_error(&error);
            // Chosen by name alone here: the automatic sink of other tests must not take it.
            if (GstPluginFeature *sink = gst_registry_lookup_feature(gst_registry_get(), "kavrostallsink")) {
                gst_plugin_feature_set_rank(sink, GST_RANK_NONE);
                gst_object_unref(sink);
            }
            return loaded;
        }();
        QVERIFY(plugin);
        MediaDevice device;
        device.setAudioSink("kavrostallsink");
        OPEN(device, u"long.wav"_s);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        QTest::qWait(300); // the sink has its first samples, and has stopped answering
        QString why;
        QElapsedTimer clock;
        clock.start();
        const qint64 stall = longestStall([&] {
            why = raised([&] {
                if (command == u"stop"_s)
                    device.stop();
                else if (command == u"pause"_s)
                    device.pause();
                else if (command == u"seek"_s)
                    device.seekTo(1000);
                else
                    device.close();
            });
        });
        const qint64 answered = clock.elapsed();
        QVERIFY2(why.isNull(), qPrintable(why));
        QVERIFY2(answered < 250, qPrintable(QString::number(answered)));
        if (command == u"close"_s) {
            QVERIFY(!device.isOpen());
        } else {
            // Given up on after the bound, the event loop running meanwhile; told once.
            qint64 waitStall = 0;
            waitStall = longestStall([&] { notices.wait(MediaDevice::WaitBoundMs + 2000); });
            QVERIFY2(!notices.isEmpty(), "no notice");
            QCOMPARE(notices.last().at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Failure);
            QVERIFY2(clock.elapsed() >= MediaDevice::WaitBoundMs - 500, qPrintable(QString::number(clock.elapsed())));
            const QString told = raised([&] { device.raisePlaybackFailure(); });
            QVERIFY2(told == MediaDevice::errorText(MediaDevice::OperationTimedOut), qPrintable(told));
            QCOMPARE(raised([&] { device.raisePlaybackFailure(); }), QString());
            QVERIFY(device.isOpen());
            QCOMPARE(device.mode(), MediaDevice::Stopped);
            QVERIFY2(waitStall < 200, qPrintable(QString::number(waitStall)));
            clock.restart();
            device.close();
            QVERIFY2(clock.elapsed() < 250, qPrintable(QString::number(clock.elapsed())));
        }
        QVERIFY2(stall < 200, qPrintable(QString::number(stall)));
        // The next file plays.
        device.setAudioSink("fakesink");
        OPEN(device, u"tone.wav"_s);
        QVERIFY(device.play(true));
        QVERIFY(reaches(device, 300));
        qInfo("%s answered in %lld ms, longest stall %lld ms", qPrintable(command), answered, stall);
    }

    // What the device runs while it waits paints the visible windows there and
    // then, not through the event loop, which does not run during the wait.
    void repaintWindowsPaintsAtOnce()
    {
        struct Counting : QWidget
        {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        } window;
        window.resize(64, 32);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int before = window.paints;
        MediaDevice::repaintWindows();
        QCOMPARE(window.paints, before + 1);
        window.hide();
        MediaDevice::repaintWindows();
        QCOMPARE(window.paints, before + 1);
    }

    void soundServerBackWhileIdle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("mode");
        QTest::newRow("paused") << u"paused"_s << int(MediaDevice::Paused);
        QTest::newRow("stopped") << u"stopped"_s << int(MediaDevice::Stopped);
        QTest::newRow("at the end") << u"at the end"_s << int(MediaDevice::Stopped);
        QTest::newRow("opened, never played") << u"opened"_s << int(MediaDevice::Stopped);
    }
    // The sound server goes away while the device stands idle, and comes
    // back on the same socket: nothing is told meanwhile, and the first play
    // goes on from where the device stood (from the start at the end) on the
    // server, with no failure; the play's notice still comes at the end.
    void soundServerBackWhileIdle()
    {
        QFETCH(QString, how);
        QFETCH(int, mode);
        ServerInUse sound;
        QVERIFY2(sound.server.start(), qPrintable(sound.server.log()));
        MediaDevice device; // the automatic sink: it finds the server
        OPEN(device, u"long.wav"_s);
        const int held = standIdle(device, how);
        QVERIFY(held >= 0);
        QCOMPARE(int(device.mode()), mode);
        QSignalSpy notices(&device, &MediaDevice::notify);
        sound.server.kill();
        QTest::qWait(300); // time for anything the loss would set off
        QVERIFY2(sound.server.start(), qPrintable(sound.server.log()));
        QTest::qWait(200); // and for anything the return would
        QCOMPARE(notices.count(), 0);
        QCOMPARE(int(device.mode()), mode);

        const int from = how == u"at the end"_s ? 0 : held;
        QElapsedTimer clock;
        clock.start();
        const QString why = raised([&] { QVERIFY(device.play(true)); });
        QVERIFY2(why.isNull(), qPrintable(why));
        QVERIFY2(clock.elapsed() < 250, "play() must return at once");
        // On from where it stood: never back behind it, and moving on.
        int lowest = device.position();
        QVERIFY2(QTest::qWaitFor([&] {
                     lowest = std::min(lowest, device.position());
                     return device.position() > from + 500;
                 }, 3000),
                 qPrintable(u"%1 -> %2"_s.arg(from).arg(device.position())));
        const qint64 moving = clock.elapsed();
        QVERIFY2(lowest >= from - 20, qPrintable(u"%1, then %2"_s.arg(from).arg(lowest)));
        QVERIFY2(device.position() < from + 500 + int(clock.elapsed()), qPrintable(QString::number(device.position())));
        QCOMPARE(device.mode(), MediaDevice::Playing);
        QVERIFY2(QTest::qWaitFor([&] { return sound.server.streams() == 1; }, 3000), qPrintable(sound.server.log()));
        QCOMPARE(raised([&] { device.raisePlaybackFailure(); }), QString());
        QCOMPARE(notices.count(), 0);
        // The play's notice comes at the end of the medium, or at a pause.
        QVERIFY(device.pause());
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Aborted);
        qInfo("%s: playing on %lld ms after play", qPrintable(how), moving);
    }

    // The server is still away at that first play: the play says that there
    // is no sound output (not that it was lost: nothing was playing), and
    // the device stays where it stood until the server is back.
    void soundServerStillAwayWhilePaused()
    {
        ServerInUse sound;
        QVERIFY2(sound.server.start(), qPrintable(sound.server.log()));
        MediaDevice device; // the automatic sink: it finds the server
        OPEN(device, u"long.wav"_s);
        const int held = standIdle(device, u"paused"_s);
        QVERIFY(held > 0);
        QSignalSpy notices(&device, &MediaDevice::notify);
        sound.server.kill();
        QTest::qWait(300); // time for anything the loss would set off
        QCOMPARE(notices.count(), 0);

        QElapsedTimer clock;
        clock.start();
        QString why = raised([&] { device.play(true); });
        // Told at once: by the play itself, or by the notice that follows it.
        if (why.isNull()) {
            QVERIFY(notices.wait(1000));
            QCOMPARE(notices.last().at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Failure);
            why = raised([&] { device.raisePlaybackFailure(); });
        }
        const qint64 told = clock.elapsed();
        QVERIFY2(why.startsWith(u"No sound output is available"_s), qPrintable(why));
        QVERIFY2(told < 1000, qPrintable(QString::number(told)));
        QCOMPARE(device.mode(), MediaDevice::Stopped);
        QVERIFY2(qAbs(device.position() - held) <= 50, qPrintable(u"%1 -> %2"_s.arg(held).arg(device.position())));
        // Again, still away: the same, from the play itself.
        QVERIFY(raised([&] { device.play(true); }).startsWith(u"No sound output is available"_s));
        QCOMPARE(raised([&] { device.raisePlaybackFailure(); }), QString());

        QVERIFY2(sound.server.start(), qPrintable(sound.server.log()));
        why = raised([&] { QVERIFY(device.play(true)); });
        QVERIFY2(why.isNull(), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return device.position() > held + 500; }, 3000));
        QCOMPARE(device.mode(), MediaDevice::Playing);
        qInfo("no sound output told %lld ms after play", told);
    }

    // The sound server goes away while a video plays and stays away: the
    // loss is told, and the next play plays the pictures in silence, telling
    // once that there is no sound; a sound-only file keeps failing instead
    // (soundServerStillAwayWhilePaused).
    void picturesPlayOnWithoutSound()
    {
        ServerInUse sound;
        QVERIFY2(sound.server.start(), qPrintable(sound.server.log()));
        MediaDevice device; // the automatic sink: it finds the server
        OPEN(device, u"long.webm"_s);
        QSignalSpy notices(&device, &MediaDevice::notify);
        QVERIFY(device.play(true));
        QVERIFY(reaches(device, 600));
        sound.server.kill();
        QVERIFY(notices.wait(3000));
        QCOMPARE(notices.last().at(0).value<MediaDevice::NotifyValue>(), MediaDevice::Failure);
        QVERIFY(raised([&] { device.raisePlaybackFailure(); }).startsWith(u"The sound output was lost"_s));
        const int held = device.position();

        QString why = raised([&] { QVERIFY(device.play(true)); });
        QCOMPARE(why, MediaDevice::errorText(MediaDevice::SilentPictures));
        QCOMPARE(device.mode(), MediaDevice::Playing);
        QVERIFY2(QTest::qWaitFor([&] { return device.position() > held + 500; }, 3000),
                 qPrintable(u"%1 -> %2"_s.arg(held).arg(device.position())));
        // Told once: a pause and a resume say nothing more.
        QVERIFY(device.pause());
        why = raised([&] { QVERIFY(device.resume()); });
        QVERIFY2(why.isNull(), qPrintable(why));
        QCOMPARE(device.mode(), MediaDevice::Playing);
    }

    // The device refuses a named pipe at once; the engine below it, asked
    // directly, still bounds its wait for a source that never prerolls (a
    // pipe nobody writes to blocks in the kernel), and is usable afterwards.
    void sourceThatNeverPrerollsTimesOut()
    {
        QString problem;
        auto *factory = qobject_cast<MediaEngineFactory *>(loadModule(u"kavro-media.so"_s, &problem));
        QVERIFY2(factory, qPrintable(problem));
        std::unique_ptr<MediaEngine> engine(factory->createEngine());
        engine->setAudioSink("fakesink");
        QElapsedTimer clock;
        // While it waits, the program gets its turn to repaint every slice.
        QList<qint64> turns;
        engine->setWhileWaiting([&] { turns << clock.elapsed(); });
        clock.start();
        const Media::Error error = engine->open(path(u"pipe.mp3"_s));
        const qint64 waited = clock.elapsed();
        QVERIFY2(turns.size() >= Media::WaitBoundMs / Media::WaitSliceMs / 2, qPrintable(QString::number(turns.size())));
        qint64 longest = turns.value(0, waited);
        for (int i = 1; i < turns.size(); ++i)
            longest = std::max(longest, turns[i] - turns[i - 1]);
        QVERIFY2(longest <= 2 * Media::WaitSliceMs, qPrintable(QString::number(longest)));
        QCOMPARE(int(error.code), int(Media::OpenTimedOut));
        QCOMPARE(error.fileName, path(u"pipe.mp3"_s));
        QVERIFY2(waited >= MediaDevice::WaitBoundMs - 100 && waited <= MediaDevice::WaitBoundMs + 2000,
                 qPrintable(QString::number(waited)));
        QVERIFY(!engine->isOpen());
        // Nothing stays stuck for the next file.
        clock.restart();
        QCOMPARE(int(engine->open(path(u"tone.wav"_s)).code), int(Media::NoError));
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(engine->play(true));
        QTRY_VERIFY(engine->position() > 50);
        engine->close();
    }
};

QTEST_MAIN(TestMedia)
#include "test_media.moc"
