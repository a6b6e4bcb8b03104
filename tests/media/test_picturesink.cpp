// The video sink with a pipeline of its own: pictures handed over all at once (a stream catching up) are each drawn,
// and a window that stops drawing never holds the stream back beyond its own pace.
#include "platform/media/gst/picturesink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gst/gst.h>

namespace {

// Stands for the video window: told of a picture, it draws the latest one, as
// long as it has drawn fewer than `limit` (-1: always).
class Window : public QObject
{
public:
    explicit Window(int limit) : m_limit(limit) {}
    PictureSink *sink = nullptr;
    QSet<quint64> drawn;

    bool event(QEvent *e) override
    {
        if (e->type() != PictureEvent::Type)
            return QObject::event(e);
        if (m_limit < 0 || drawn.size() < m_limit) {
            if (const quint64 serial = sink->draw(m_image, m_image.rect()))
                drawn.insert(serial);
        }
        return true;
    }

private:
    const int m_limit;
    QImage m_image{64, 36, QImage::Format_RGB32};
};

struct Outcome
{
    bool ended = false;
    qint64 ms = 0; // from PLAYING to the end of the stream
    PictureCounts counts;
};

// Plays `frames` pictures at `fps` through the sink into `window`, unsynced:
// each picture is handed over as soon as it is made, as after a stall.
Outcome play(Window &window, int frames, int fps)
{
    Outcome out;
    PictureSink sink(&window, 1);
    window.sink = &sink;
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

} // namespace

class TestPictureSink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    // A window that draws each time it is told gets to draw every picture,
    // however fast they come.
    void everyPictureIsDrawn()
    {
        Window window(-1);
        const Outcome out = play(window, 60, 30);
        QVERIFY(out.ended);
        QVERIFY2(out.counts.delivered >= 60, qPrintable(QString::number(out.counts.delivered)));
        QCOMPARE(out.counts.skipped, quint64(0));
        QCOMPARE(quint64(window.drawn.size()), out.counts.delivered);
    }

    // A window that stops drawing (minimized, covered) costs the stream at
    // most each picture's own duration: 40 pictures of 10 ms go through in
    // well under the 800 ms that a longer wait for each would take, and all
    // but the first drawn and the last one told of are counted as not shown.
    void windowThatDoesNotDrawHoldsNothing()
    {
        Window window(1);
        const Outcome out = play(window, 40, 100);
        QVERIFY(out.ended);
        QVERIFY2(out.ms < 700, qPrintable(QString::number(out.ms)));
        QCOMPARE(window.drawn.size(), 1);
        QCOMPARE(out.counts.skipped, out.counts.delivered - 2);
    }
};

QTEST_GUILESS_MAIN(TestPictureSink)
#include "test_picturesink.moc"
