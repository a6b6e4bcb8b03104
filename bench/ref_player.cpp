// The playback reference: exactly the work a player of this kind must do while a file plays, and nothing else: a bare
// 640x70 window, a playbin playing the file, the position asked every 100 ms, and a 457x29 bar repainted with its
// percentage each time the whole percentage changes. With --video, also a bare window of the video's size showing its
// pictures as a Qt program must: an app sink keeping the latest picture (I420), the window told on the UI thread, and
// the picture converted there with libyuv straight into the window's buffer.
#include <QApplication>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <libyuv.h>

#include <algorithm>
#include <cstring>

namespace {
const QRect kBar(176, 31, 457, 29);
} // namespace

class Window : public QWidget
{
public:
    int percent = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(kBar, Qt::white);
        painter.fillRect(QRect(kBar.topLeft(), QSize(kBar.width() * percent / 100, kBar.height())), Qt::lightGray);
        painter.drawText(kBar, Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
    }
};

class VideoWindow : public QWidget
{
public:
    VideoWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }
    ~VideoWindow() override
    {
        if (m_latest)
            gst_sample_unref(m_latest);
    }

    // On the streaming thread, as each picture is due.
    static GstFlowReturn take(GstAppSink *sink, gpointer data)
    {
        auto *self = static_cast<VideoWindow *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        QMutexLocker lock(&self->m_mutex);
        std::swap(self->m_latest, sample);
        if (!self->m_posted) {
            self->m_posted = true;
            QMetaObject::invokeMethod(self, [self] { self->update(); }, Qt::QueuedConnection);
        }
        lock.unlock();
        if (sample)
            gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        GstSample *sample = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            m_posted = false;
            if (m_latest)
                sample = gst_sample_ref(m_latest);
        }
        auto *image = static_cast<QImage *>(painter.paintEngine()->paintDevice());
        GstVideoInfo in;
        if (!sample || !gst_video_info_from_caps(&in, gst_sample_get_caps(sample))
            || image->width() < int(in.width) || image->height() < int(in.height)
            || (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)) {
            painter.fillRect(rect(), Qt::black);
            if (sample)
                gst_sample_unref(sample);
            return;
        }
        const libyuv::YuvConstants *matrix =
            in.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ? &libyuv::kYuvH709Constants : &libyuv::kYuvI601Constants;
        GstVideoFrame source;
        if (gst_video_frame_map(&source, &in, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            const auto plane = [&](int i) { return static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&source, i)); };
            libyuv::I420ToARGBMatrix(plane(0), GST_VIDEO_FRAME_PLANE_STRIDE(&source, 0), plane(1),
                                     GST_VIDEO_FRAME_PLANE_STRIDE(&source, 1), plane(2),
                                     GST_VIDEO_FRAME_PLANE_STRIDE(&source, 2), image->bits(),
                                     int(image->bytesPerLine()), matrix, int(in.width), int(in.height));
            gst_video_frame_unmap(&source);
        }
        gst_sample_unref(sample);
    }

private:
    QMutex m_mutex;
    GstSample *m_latest = nullptr;
    bool m_posted = false;
};

int main(int argc, char *argv[])
{
    // bench_ref_player [--video] FILE
    const bool video = argc > 2 && std::strcmp(argv[1], "--video") == 0;
    const QString file = QString::fromLocal8Bit(argv[argc - 1]);
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    VideoWindow pictures;
    Window window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(28, 111, 640, 70);
    window.show();
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), nullptr);
    if (video) {
        // The window at the size of the bench's video, which fits its screen.
        pictures.resize(1280, 720);
        pictures.show();
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        GstCaps *caps = gst_caps_from_string("video/x-raw, format=(string)I420");
        g_object_set(sink, "caps", caps, "enable-last-sample", FALSE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks = {};
        callbacks.new_sample = &VideoWindow::take;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &pictures, nullptr);
        g_object_set(playbin, "video-sink", sink, nullptr);
    }
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        gint64 position = 0, duration = 0;
        if (!gst_element_query_position(playbin, GST_FORMAT_TIME, &position)
            || !gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) || duration <= 0)
            return;
        const int percent = int(std::clamp<gint64>(position * 100 / duration, 0, 100));
        if (percent != window.percent) {
            window.percent = percent;
            window.update(kBar);
        }
    });
    tick.start(100);
    const int code = app.exec();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return code;
}
