// The video sink: an appsink taking 32-bit RGB pictures, wrapped without a copy for Qt and handed to the UI thread.
#include "platform/media/gst/picturesink.h"

#include <QCoreApplication>
#include <QMutex>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

const QEvent::Type PictureEvent::Type = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PictureSlot
{
    mutable QMutex mutex;
    QObject *target = nullptr;
    quint64 generation = 0;
    VideoPicture latest;
    // A PictureEvent is on its way and the UI thread has not taken the picture yet.
    bool posted = false;
    quint64 delivered = 0;
    quint64 skipped = 0;
};

namespace {

// Qt's 32-bit RGB in memory order: blue first on little-endian machines.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *kFormat = "BGRx";
#else
constexpr const char *kFormat = "xRGB";
#endif

// A mapped frame that lives as long as the QImage built on it.
struct MappedFrame
{
    GstVideoFrame frame;
};

void releaseFrame(void *data)
{
    auto *mapped = static_cast<MappedFrame *>(data);
    gst_video_frame_unmap(&mapped->frame);
    delete mapped;
}

// The picture in a sample, sharing its memory, and the size it is meant to be
// seen at: pixels that are not square widen or narrow the picture, as
// GStreamer's own sinks show it (the height stays).
VideoPicture pictureOf(GstSample *sample)
{
    GstVideoInfo info;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    auto *mapped = new MappedFrame;
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        delete mapped;
        return {};
    }
    const int width = GST_VIDEO_FRAME_WIDTH(&mapped->frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&mapped->frame);
    QImage image(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)), width, height,
                 GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0), QImage::Format_RGB32, &releaseFrame, mapped);
    int shownWidth = width;
    if (info.par_n > 0 && info.par_d > 0 && info.par_n != info.par_d)
        shownWidth = int(qint64(width) * info.par_n / info.par_d);
    return {image, QSize(qMax(shownWidth, 1), height)};
}

// Runs on the streaming thread, for the picture of a preroll (an open, a
// seek) and for each picture as it is due while playing.
GstFlowReturn takeSample(GstSample *sample, PictureSlot *slot) noexcept
{
    if (!sample)
        return GST_FLOW_ERROR;
    try {
        VideoPicture picture = pictureOf(sample);
        QMutexLocker lock(&slot->mutex);
        ++slot->delivered;
        if (slot->posted)
            ++slot->skipped;
        slot->latest = std::move(picture);
        if (slot->target && !slot->posted) {
            slot->posted = true;
            QCoreApplication::postEvent(slot->target, new PictureEvent(slot->generation));
        }
    } catch (...) {
        // Out of memory on a streaming thread: the picture is lost, the stream
        // goes on; nothing may unwind through GStreamer.
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn newPreroll(GstAppSink *sink, gpointer data)
{
    return takeSample(gst_app_sink_pull_preroll(sink), static_cast<std::shared_ptr<PictureSlot> *>(data)->get());
}

GstFlowReturn newSample(GstAppSink *sink, gpointer data)
{
    return takeSample(gst_app_sink_pull_sample(sink), static_cast<std::shared_ptr<PictureSlot> *>(data)->get());
}

void freeSlotRef(gpointer data)
{
    delete static_cast<std::shared_ptr<PictureSlot> *>(data);
}

} // namespace

PictureSink::PictureSink(QObject *target, quint64 generation) : m_slot(std::make_shared<PictureSlot>())
{
    m_slot->target = target;
    m_slot->generation = generation;
}

PictureSink::~PictureSink()
{
    cut();
}

GstElement *PictureSink::makeElement()
{
    GstElement *element = gst_element_factory_make("appsink", "video-sink");
    if (!element)
        return nullptr;
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, kFormat, nullptr);
    // Pictures are shown when due on the pipeline's clock, in step with the
    // sound; none is held back or dropped here (the sink's defaults), and only
    // the latest one waits for the UI.
    g_object_set(element, "caps", caps, "max-buffers", 1u, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &newPreroll;
    callbacks.new_sample = &newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(element), &callbacks, new std::shared_ptr<PictureSlot>(m_slot),
                               &freeSlotRef);
    return element;
}

VideoPicture PictureSink::picture() const
{
    QMutexLocker lock(&m_slot->mutex);
    m_slot->posted = false;
    return m_slot->latest;
}

quint64 PictureSink::delivered() const
{
    QMutexLocker lock(&m_slot->mutex);
    return m_slot->delivered;
}

quint64 PictureSink::skipped() const
{
    QMutexLocker lock(&m_slot->mutex);
    return m_slot->skipped;
}

void PictureSink::cut()
{
    QMutexLocker lock(&m_slot->mutex);
    m_slot->target = nullptr;
}
