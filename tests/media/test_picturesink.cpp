// The video sink with pipelines of its own: each layout it takes drawn in the right colours, at its own size and scaled,
// inside its rectangle only; pictures handed over all at once (a stream catching up) are each drawn, and a window that
// stops drawing never holds the stream back beyond its own pace.
#include "platform/media/gst/picturesink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace {

// Stands for the video window: told of a picture, it draws the latest one, as
// long as it has drawn fewer than `limit` (-1: always). Every `busyEvery`th
// time (0: never) the UI thread is busy elsewhere for `busyMs` first.
class Window : public QObject
{
public:
    explicit Window(int limit, int busyEvery = 0, int busyMs = 0)
        : m_limit(limit), m_busyEvery(busyEvery), m_busyMs(busyMs)
    {
    }
    PictureSink *sink = nullptr;
    QSet<quint64> drawn;

    bool event(QEvent *e) override
    {
        if (e->type() != PictureEvent::Type)
            return QObject::event(e);
        if (m_busyEvery > 0 && ++m_told % m_busyEvery == 0)
            QThread::msleep(m_busyMs);
        if (m_limit < 0 || drawn.size() < m_limit) {
            if (const quint64 serial = sink->draw(m_image, m_image.rect()))
                drawn.insert(serial);
        }
        return true;
    }

private:
    const int m_limit, m_busyEvery, m_busyMs;
    int m_told = 0;
    QImage m_image{64, 36, QImage::Format_RGB32};
};

// Small pictures from the test source, `frames` of them (-1: without end) at
// `fps`, into `sink`'s element, unsynced: each picture is handed over as soon
// as it is made, as after a stall.
GstElement *unsyncedPipeline(PictureSink &sink, int frames, int fps)
{
    GstElement *pipeline = gst_parse_launch(qPrintable(QStringLiteral(
                                                "videotestsrc num-buffers=%1 ! video/x-raw,format=I420,width=64,height=36,"
                                                "framerate=%2/1 ! identity name=last")
                                                .arg(frames)
                                                .arg(fps)),
                                            nullptr);
    GstElement *element = sink.makeElement();
    g_object_set(element, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), element);
    GstElement *last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
    gst_element_link(last, element);
    gst_object_unref(last);
    return pipeline;
}

struct Outcome
{
    bool ended = false;
    qint64 ms = 0; // from PLAYING to the end of the stream
    PictureCounts counts;
};

// Plays `frames` pictures at `fps` through the sink into `window`, unsynced.
Outcome play(Window &window, int frames, int fps)
{
    Outcome out;
    PictureSink sink(&window, 1);
    window.sink = &sink;
    GstElement *pipeline = unsyncedPipeline(sink, frames, fps);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Waits for a message of `type` with the event loop running, so that the
    // window draws as soon as it is told (QTest::qWaitFor sleeps between rounds).
    const auto waitFor = [bus](GstMessageType type) {
        bool found = false;
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer since;
        since.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (GstMessage *m = gst_bus_pop_filtered(bus, GstMessageType(type | GST_MESSAGE_ERROR))) {
                found = GST_MESSAGE_TYPE(m) != GST_MESSAGE_ERROR;
                gst_message_unref(m);
                loop.quit();
            } else if (since.hasExpired(10000)) {
                loop.quit();
            }
        });
        poll.start(2);
        loop.exec();
        return found;
    };
    // As an open does: the first picture, shown while paused.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (!waitFor(GST_MESSAGE_ASYNC_DONE) || !QTest::qWaitFor([&] { return !window.drawn.isEmpty(); }, 10000))
        return out;
    QElapsedTimer t;
    t.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    out.ended = waitFor(GST_MESSAGE_EOS);
    out.ms = t.elapsed();
    // The last picture's notice may still be on its way.
    QCoreApplication::sendPostedEvents(&window);
    out.counts = sink.counts();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    window.sink = nullptr;
    return out;
}

// Waits for `pipeline` to preroll, with the event loop running; false on an error or after 10 s.
bool preroll(GstElement *pipeline)
{
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *m = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    const bool done = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ASYNC_DONE;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    return done;
}

// The colour bars as GStreamer's test source makes them straight in RGB: what
// a conversion of the same bars from any YUV layout must come back to.
QImage barsInRgb(QSize size)
{
    GstElement *pipeline = gst_parse_launch(qPrintable(QStringLiteral(
                                                "videotestsrc pattern=smpte num-buffers=1 ! video/x-raw,format=BGRx,"
                                                "width=%1,height=%2 ! appsink name=out")
                                                .arg(size.width())
                                                .arg(size.height())),
                                            nullptr);
    QImage image;
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    if (preroll(pipeline)) {
        GstSample *sample = gst_app_sink_pull_preroll(GST_APP_SINK(out));
        GstVideoInfo info;
        GstVideoFrame frame;
        if (sample && gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            && gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            image = QImage(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), size.width(),
                           size.height(), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                        .copy();
            gst_video_frame_unmap(&frame);
        }
        if (sample)
            gst_sample_unref(sample);
    }
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return image;
}

// Draws the one picture of `pattern` in `format` and `colorimetry`, `size`
// pixels, at `rect` in `image`, as the window does; false if it could not.
bool drawOne(const QString &pattern, const QString &format, const QString &colorimetry, QSize size, QImage &image,
             const QRect &rect)
{
    QObject window; // told of the picture, it does nothing: the caller draws
    PictureSink sink(&window, 1);
    GstElement *pipeline = gst_parse_launch(qPrintable(QStringLiteral(
                                                "videotestsrc pattern=%1 num-buffers=1 ! video/x-raw,format=%2,"
                                                "width=%4,height=%5,colorimetry=%3 ! identity name=last")
                                                .arg(pattern, format, colorimetry)
                                                .arg(size.width())
                                                .arg(size.height())),
                                            nullptr);
    GstElement *element = sink.makeElement();
    gst_bin_add(GST_BIN(pipeline), element);
    GstElement *last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
    const bool drawn = gst_element_link(last, element) && preroll(pipeline) && sink.draw(image, rect) > 0;
    gst_object_unref(last);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return drawn;
}

// What the UI thread does to a playing pipeline.
enum class Command { Pause, Seek, Stop, Close };

void run(Command command, GstElement *pipeline)
{
    const auto toStart = [pipeline] {
        gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                0);
    };
    switch (command) {
    case Command::Pause: gst_element_set_state(pipeline, GST_STATE_PAUSED); break;
    case Command::Seek: toStart(); break;
    case Command::Stop: // as the player stops: paused, then back to the start
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        toStart();
        break;
    case Command::Close: gst_element_set_state(pipeline, GST_STATE_NULL); break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestPictureSink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    // Each layout the sink takes, in BT.601 and BT.709, of even and odd size,
    // drawn at its own size and scaled up and down (to odd sizes): the bars' colours as the RGB bars
    // have them, and nothing written outside the picture's rectangle. (libyuv
    // as Debian builds it takes BT.709's blue as 2.0 times the chroma, not
    // 2.112: saturated blues and magentas come out up to 15 levels short.)
    void drawsEachLayout_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("colorimetry");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("drawn");
        const QSize own(320, 180), odd(321, 181);
        QTest::newRow("I420 BT.601") << u"I420"_s << u"bt601"_s << own << own;
        QTest::newRow("I420 BT.709") << u"I420"_s << u"bt709"_s << own << own;
        QTest::newRow("YV12 BT.709") << u"YV12"_s << u"bt709"_s << own << own;
        QTest::newRow("NV12 BT.709") << u"NV12"_s << u"bt709"_s << own << own;
        QTest::newRow("NV21 BT.601") << u"NV21"_s << u"bt601"_s << own << own;
        QTest::newRow("I420 odd size") << u"I420"_s << u"bt601"_s << odd << odd;
        QTest::newRow("NV12 odd size") << u"NV12"_s << u"bt709"_s << odd << odd;
        QTest::newRow("I420 larger") << u"I420"_s << u"bt709"_s << own << QSize(641, 361);
        QTest::newRow("YV12 smaller") << u"YV12"_s << u"bt601"_s << own << QSize(161, 91);
        QTest::newRow("NV12 smaller") << u"NV12"_s << u"bt709"_s << own << QSize(161, 91);
        QTest::newRow("NV21 larger") << u"NV21"_s << u"bt601"_s << own << QSize(480, 270);
        QTest::newRow("NV21 odd, smaller") << u"NV21"_s << u"bt709"_s << odd << QSize(200, 113);
    }

    void drawsEachLayout()
    {
        QFETCH(QString, format);
        QFETCH(QString, colorimetry);
        QFETCH(QSize, size);
        QFETCH(QSize, drawn);
        const QImage truth = barsInRgb(drawn);
        QVERIFY(!truth.isNull());

        // The rectangle one pixel short of the image's right and bottom edges,
        // in an image whose every other pixel is marked.
        const QRgb mark = qRgb(1, 2, 3);
        QImage image(drawn + QSize(8, 5), QImage::Format_RGB32);
        image.fill(mark);
        const QRect rect(QPoint(7, 4), drawn);
        QVERIFY(drawOne(u"smpte"_s, format, colorimetry, size, image, rect));

        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!rect.contains(x, y) && image.pixel(x, y) != mark)
                    QFAIL(qPrintable(QStringLiteral("written outside at %1,%2").arg(x).arg(y)));
        // The middle of each bar of the upper and the middle row (the lower
        // row's patches are made in YUV, not in RGB), away from the edges
        // where pixels share their colour.
        const QImage picture = image.copy(rect);
        for (const double fy : {0.33, 0.71}) {
            for (int i = 0; i < 7; ++i) {
                const QPoint at(drawn.width() * (2 * i + 1) / 14, int(drawn.height() * fy));
                const QRgb got = picture.pixel(at), want = truth.pixel(at);
                const int off = qMax(qAbs(qRed(got) - qRed(want)),
                                     qMax(qAbs(qGreen(got) - qGreen(want)), qAbs(qBlue(got) - qBlue(want))));
                QVERIFY2(off <= 16 && qAlpha(got) == 255,
                         qPrintable(QStringLiteral("at %1,%2: %3 for %4").arg(at.x()).arg(at.y())
                                        .arg(got, 8, 16).arg(want, 8, 16)));
            }
        }
    }

    // The range the caps give: the test source's white (luma 235) is full
    // white where 235 is the top of the range, and light grey where 255 is.
    void honoursTheRange_data()
    {
        QTest::addColumn<QString>("colorimetry");
        QTest::addColumn<int>("level");
        QTest::newRow("limited") << u"bt601"_s << 255;
        QTest::newRow("full") << u"1:4:0:0"_s << 235;
    }

    void honoursTheRange()
    {
        QFETCH(QString, colorimetry);
        QFETCH(int, level);
        QImage image(320, 180, QImage::Format_RGB32);
        QVERIFY(drawOne(u"white"_s, u"I420"_s, colorimetry, image.size(), image, image.rect()));
        const QRgb got = image.pixel(160, 90);
        QVERIFY2(qAbs(qRed(got) - level) <= 2 && qAbs(qGreen(got) - level) <= 2 && qAbs(qBlue(got) - level) <= 2,
                 qPrintable(QString::number(got, 16)));
    }

    // A window that draws each time it is told gets to draw every picture,
    // however fast they come, also when the UI thread is busy elsewhere for
    // a moment now and then.
    void everyPictureIsDrawn_data()
    {
        QTest::addColumn<int>("busyEvery");
        QTest::addColumn<int>("busyMs");
        QTest::newRow("all at once") << 0 << 0;
        QTest::newRow("UI busy 30 ms every tenth") << 10 << 30;
    }

    void everyPictureIsDrawn()
    {
        QFETCH(int, busyEvery);
        QFETCH(int, busyMs);
        Window window(-1, busyEvery, busyMs);
        const Outcome out = play(window, 60, 30);
        QVERIFY(out.ended);
        QVERIFY2(out.counts.delivered >= 60, qPrintable(QString::number(out.counts.delivered)));
        QCOMPARE(out.counts.skipped, quint64(0));
        QCOMPARE(quint64(window.drawn.size()), out.counts.delivered);
    }

    // A window that stops drawing (minimized) holds the stream up only once,
    // for about a tenth of a second: 40 pictures go through in well under the
    // 1.6 s that a wait for each would take, and all but the first drawn and
    // the last one told of are counted as not shown.
    void windowThatDoesNotDrawHoldsNothing()
    {
        Window window(1);
        const Outcome out = play(window, 40, 100);
        QVERIFY(out.ended);
        QVERIFY2(out.ms < 500, qPrintable(QString::number(out.ms)));
        QCOMPARE(window.drawn.size(), 1);
        QCOMPARE(out.counts.skipped, out.counts.delivered - 2);
    }

    // A picture waiting for the window to draw the one before it (the UI
    // thread busy) lets go at once when the UI thread pauses, seeks, stops or
    // closes: each returns well within the 40 ms the picture would wait.
    // Playing again afterwards, pictures wait for their draw as before.
    void commandsDoNotWaitForTheDraw_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("pause") << Command::Pause;
        QTest::newRow("flushing seek") << Command::Seek;
        QTest::newRow("stop") << Command::Stop;
        QTest::newRow("close") << Command::Close;
    }

    void commandsDoNotWaitForTheDraw()
    {
        QFETCH(Command, command);
        QObject window; // told of each picture, it never draws: the test does
        PictureSink sink(&window, 1);
        GstElement *pipeline = unsyncedPipeline(sink, -1, 30);
        QImage image(64, 36, QImage::Format_RGB32);
        // Plays, and draws the latest picture: the next one is told of, and
        // the one after it waits for that draw, so the count stands still.
        const auto playUntilAPictureWaits = [&] {
            gst_element_set_state(pipeline, GST_STATE_PLAYING);
            const quint64 before = sink.counts().delivered;
            if (!QTest::qWaitFor([&] { return sink.counts().delivered > before + 1; }, 5000))
                return false;
            const quint64 drawn = sink.draw(image, image.rect());
            if (drawn == 0 || !QTest::qWaitFor([&] { return sink.counts().delivered > drawn; }, 1000))
                return false;
            QThread::msleep(5);
            return sink.counts().delivered == drawn + 1;
        };
        QVERIFY(preroll(pipeline));
        QVERIFY(sink.draw(image, image.rect()) > 0);
        QVERIFY(playUntilAPictureWaits());

        QElapsedTimer t;
        t.start();
        run(command, pipeline);
        const qint64 ms = t.elapsed();
        const bool waitsAgain = playUntilAPictureWaits();
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        QVERIFY2(ms < 20, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY(waitsAgain);
    }
};

QTEST_GUILESS_MAIN(TestPictureSink)
#include "test_picturesink.moc"
