// The video sink: an appsink keeping each picture as decoded, and its conversion into a Qt image on the UI thread.
#include "platform/media/gst/picturesink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <chrono>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

const QEvent::Type PictureEvent::Type = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {
// The longest a picture waits for the one before it to be drawn.
constexpr qint64 kDrawWaitNs = 20 * 1000 * 1000;
}

struct PictureSlot
{
    mutable QMutex mutex;
    QObject *target = nullptr;
    quint64 generation = 0;
    // The latest picture (owned), and how many came before it.
    GstSample *latest = nullptr;
    quint64 serial = 0;
    // What the latest picture's caps say, read again only when they change.
    GstCaps *caps = nullptr;
    GstVideoInfo info;
    bool known = false;
    QSize shown;
    // A PictureEvent is on its way and the UI thread has not drawn the picture yet.
    bool posted = false;
    // Pictures replaced before they were drawn, once a first one has been
    // (before that there is no window to show them in).
    bool drawn = false;
    quint64 skipped = 0;
    // When the latest picture came, on the monotonic clock (ns), and how long
    // it is meant to be seen (0: not known).
    qint64 arrivedNs = 0;
    qint64 durationNs = 0;
    // Told each time the UI thread takes a picture to draw, and when cut.
    QWaitCondition taken;

    ~PictureSlot()
    {
        if (latest)
            gst_sample_unref(latest);
        if (caps)
            gst_caps_unref(caps);
    }

    // Reads the picture's format from `sample`'s caps when they are new.
    void readCaps(GstSample *sample)
    {
        GstCaps *now = gst_sample_get_caps(sample);
        if (now == caps)
            return;
        if (caps)
            gst_caps_unref(caps);
        caps = now ? gst_caps_ref(now) : nullptr;
        known = caps && gst_video_info_from_caps(&info, caps);
        shown = QSize();
        if (known) {
            // Pixels that are not square widen or narrow the picture, as
            // GStreamer's own sinks show it (the height stays).
            int width = info.width;
            if (info.par_n > 0 && info.par_d > 0 && info.par_n != info.par_d)
                width = int(qint64(info.width) * info.par_n / info.par_d);
            shown = QSize(qMax(width, 1), info.height);
        }
    }
};

namespace {

// Qt's 32-bit RGB in memory order: blue first on little-endian machines.
// With alpha (opaque, as the conversion of a picture without alpha gives it)
// for Qt's premultiplied 32-bit ARGB, which is what window buffers often are.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr GstVideoFormat kRgb32 = GST_VIDEO_FORMAT_BGRx;
constexpr GstVideoFormat kArgb32 = GST_VIDEO_FORMAT_BGRA;
#else
constexpr GstVideoFormat kRgb32 = GST_VIDEO_FORMAT_xRGB;
constexpr GstVideoFormat kArgb32 = GST_VIDEO_FORMAT_ARGB;
#endif

// While playing, a picture can come right behind the one before it: after a
// stall (a busy machine) the sink hands over every picture that is due at
// once. The earlier one would be replaced before the UI thread had drawn it,
// so the later waits for that draw, at most until its own turn would have
// come (the earlier one's duration, and never over kDrawWaitNs). A window
// that does not draw (minimized, covered) thus never slows the stream below
// its own pace, and a UI thread that stops the pipeline waits at most that long.
void waitForDraw(PictureSlot *slot, QMutexLocker<QMutex> &lock)
{
    if (!slot->posted || !slot->drawn || !slot->target || slot->durationNs <= 0)
        return;
    const qint64 until = slot->arrivedNs + qMin(slot->durationNs, kDrawWaitNs);
    const qint64 left = until - QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    if (left <= 0)
        return;
    const QDeadlineTimer deadline(std::chrono::nanoseconds(left), Qt::PreciseTimer);
    while (slot->posted && slot->target && slot->taken.wait(lock.mutex(), deadline)) {
    }
}

// Runs on the streaming thread, for the picture of a preroll (an open, a
// seek) and, with `playing`, for each picture as it is due while playing.
GstFlowReturn takeSample(GstSample *sample, PictureSlot *slot, bool playing) noexcept
{
    if (!sample)
        return GST_FLOW_ERROR;
    try {
        QMutexLocker lock(&slot->mutex);
        if (playing)
            waitForDraw(slot, lock);
        if (slot->posted && slot->drawn)
            ++slot->skipped;
        std::swap(slot->latest, sample);
        ++slot->serial;
        slot->arrivedNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
        GstBuffer *buffer = gst_sample_get_buffer(slot->latest);
        slot->durationNs = buffer && GST_BUFFER_DURATION_IS_VALID(buffer) ? qint64(GST_BUFFER_DURATION(buffer)) : 0;
        slot->readCaps(slot->latest);
        if (slot->target && !slot->posted) {
            slot->posted = true;
            QCoreApplication::postEvent(slot->target, new PictureEvent(slot->generation));
        }
    } catch (...) {
        // Out of memory on a streaming thread: the notice is lost, the stream
        // goes on; nothing may unwind through GStreamer.
    }
    if (sample)
        gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn newPreroll(GstAppSink *sink, gpointer data)
{
    return takeSample(gst_app_sink_pull_preroll(sink), static_cast<std::shared_ptr<PictureSlot> *>(data)->get(), false);
}

GstFlowReturn newSample(GstAppSink *sink, gpointer data)
{
    return takeSample(gst_app_sink_pull_sample(sink), static_cast<std::shared_ptr<PictureSlot> *>(data)->get(), true);
}

void freeSlotRef(gpointer data)
{
    delete static_cast<std::shared_ptr<PictureSlot> *>(data);
}

} // namespace

struct PictureSink::Converter
{
    GstVideoInfo in;
    QSize out;
    GstVideoFormat format = GST_VIDEO_FORMAT_UNKNOWN;
    GstVideoConverter *converter = nullptr;
    ~Converter()
    {
        if (converter)
            gst_video_converter_free(converter);
    }
};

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
    // Any raw picture in memory, as the decoder makes it: its conversion to
    // RGB is done once, when it is drawn, straight into the window's buffer.
    // Pictures are taken when due on the pipeline's clock, in step with the
    // sound; none is held back or dropped here (the sink's defaults).
    GstCaps *caps = gst_caps_new_empty_simple("video/x-raw");
    g_object_set(element, "caps", caps, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &newPreroll;
    callbacks.new_sample = &newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(element), &callbacks, new std::shared_ptr<PictureSlot>(m_slot),
                               &freeSlotRef);
    return element;
}

QSize PictureSink::pictureSize() const
{
    QMutexLocker lock(&m_slot->mutex);
    return m_slot->shown;
}

quint64 PictureSink::draw(QImage &target, const QRect &rect)
{
    const QRect within = rect & target.rect();
    if (within != rect || rect.isEmpty()
        || (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
        return 0;
    GstSample *sample = nullptr;
    quint64 serial = 0;
    GstVideoInfo in;
    {
        QMutexLocker lock(&m_slot->mutex);
        m_slot->posted = false;
        m_slot->drawn = true;
        m_slot->taken.wakeAll();
        if (m_slot->latest && m_slot->known) {
            sample = gst_sample_ref(m_slot->latest);
            in = m_slot->info;
        }
        serial = m_slot->serial;
    }
    if (!sample)
        return 0;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoFrame source;
    if (!buffer || !gst_video_frame_map(&source, &in, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        return 0;
    }
    // The target's rectangle as a frame of its own: its first pixel, the
    // image's line length.
    GstVideoInfo out;
    const GstVideoFormat format = target.format() == QImage::Format_RGB32 ? kRgb32 : kArgb32;
    gst_video_info_set_format(&out, format, guint(rect.width()), guint(rect.height()));
    // What the conversion keeps as it is: the rate, the interlacing, and the
    // picture's own primaries and transfer (as videoconvert settles them for
    // an RGB sink), so that only the colour matrix is applied, on its fast path.
    out.fps_n = in.fps_n;
    out.fps_d = in.fps_d;
    out.interlace_mode = in.interlace_mode;
    out.colorimetry.transfer = in.colorimetry.transfer;
    out.colorimetry.primaries = in.colorimetry.primaries;
    const qsizetype stride = target.bytesPerLine();
    out.stride[0] = gint(stride);
    out.size = gsize(stride * (rect.height() - 1) + qsizetype(rect.width()) * 4);
    uchar *first = target.bits() + rect.y() * stride + qsizetype(rect.x()) * 4;
    GstBuffer *wrapped = gst_buffer_new_wrapped_full(GstMemoryFlags(0), first, out.size, 0, out.size, nullptr, nullptr);
    GstVideoFrame dest;
    const bool mapped = gst_video_frame_map(&dest, &out, wrapped, GST_MAP_WRITE);
    if (mapped) {
        if (!m_converter || !gst_video_info_is_equal(&m_converter->in, &in) || m_converter->out != rect.size()
            || m_converter->format != format) {
            m_converter.reset(new Converter);
            m_converter->in = in;
            m_converter->out = rect.size();
            m_converter->format = format;
            m_converter->converter = gst_video_converter_new(&in, &out, nullptr);
        }
        if (m_converter->converter)
            gst_video_converter_frame(m_converter->converter, &source, &dest);
        else
            serial = 0;
        gst_video_frame_unmap(&dest);
    } else {
        serial = 0;
    }
    gst_buffer_unref(wrapped);
    gst_video_frame_unmap(&source);
    gst_sample_unref(sample);
    return serial;
}

PictureCounts PictureSink::counts() const
{
    QMutexLocker lock(&m_slot->mutex);
    return {m_slot->serial, m_slot->skipped};
}

void PictureSink::cut()
{
    QMutexLocker lock(&m_slot->mutex);
    m_slot->target = nullptr;
    m_slot->taken.wakeAll();
}
