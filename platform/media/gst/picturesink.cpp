// The video sink: an appsink keeping each picture as decoded, and its conversion into a Qt image on the UI thread.
#include "platform/media/gst/picturesink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QWaitCondition>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <libyuv.h>

const QEvent::Type PictureEvent::Type = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {
// The marks the video benchmark reads, printed only while it has the category
// switched on (QT_LOGGING_RULES="kavro.bench.debug=true"), as the program does.
Q_LOGGING_CATEGORY(benchMarks, "kavro.bench", QtInfoMsg)

// The longest a picture waits for the one before it to be drawn, and how
// recent the window's last draw must be for it to wait at all.
constexpr qint64 kDrawWaitNs = 40 * 1000 * 1000;
constexpr qint64 kDrawingNs = 100 * 1000 * 1000;

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}
} // namespace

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
    quint64 skipped = 0;
    // When the UI thread last took a picture to draw, on the monotonic clock
    // (ns); 0 until it first did.
    qint64 drawnNs = 0;
    // The base sink asked the element to let go (a state change down from
    // playing, a flush, a shutdown is on its way): no picture waits for a draw
    // until it says that is over.
    bool unlocked = false;

    bool drawn() const { return drawnNs != 0; }
    // Told each time the UI thread takes a picture to draw, when unlocked and when cut.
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

// The colour matrix of a picture, as its caps tell it (GStreamer fills in the
// usual one when the stream says nothing: BT.709 from 720 lines up, BT.601 below).
const libyuv::YuvConstants *matrixOf(const GstVideoColorimetry &c)
{
    const bool full = c.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (c.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    }
}

// A picture's planes: luma, then either both chroma planes (I420, YV12) or
// one plane of interleaved chroma (NV12: U first; NV21: V first).
struct Planes
{
    const uint8_t *y = nullptr, *u = nullptr, *v = nullptr, *uv = nullptr;
    int yStride = 0, uStride = 0, vStride = 0, uvStride = 0;
    bool vFirst = false;
};

Planes planesOf(const GstVideoFrame &frame)
{
    Planes p;
    p.y = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    p.yStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    switch (GST_VIDEO_FRAME_FORMAT(&frame)) {
    case GST_VIDEO_FORMAT_NV12:
    case GST_VIDEO_FORMAT_NV21:
        p.uv = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1));
        p.uvStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1);
        p.vFirst = GST_VIDEO_FRAME_FORMAT(&frame) == GST_VIDEO_FORMAT_NV21;
        break;
    default: // I420 and YV12: the components name their planes
        p.u = static_cast<const uint8_t *>(GST_VIDEO_FRAME_COMP_DATA(&frame, GST_VIDEO_COMP_U));
        p.uStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, GST_VIDEO_COMP_U);
        p.v = static_cast<const uint8_t *>(GST_VIDEO_FRAME_COMP_DATA(&frame, GST_VIDEO_COMP_V));
        p.vStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, GST_VIDEO_COMP_V);
        break;
    }
    return p;
}

// Converts `from` (`size`) into 32-bit pixels at `to`, `stride` bytes a line:
// Qt's RGB32 in memory, opaque. False if the library refused.
bool toRgb32(const Planes &from, QSize size, const libyuv::YuvConstants *matrix, uint8_t *to, int stride)
{
    const int w = size.width(), h = size.height();
    int failed = 0;
    if (from.uv && from.vFirst)
        failed = libyuv::NV21ToARGBMatrix(from.y, from.yStride, from.uv, from.uvStride, to, stride, matrix, w, h);
    else if (from.uv)
        failed = libyuv::NV12ToARGBMatrix(from.y, from.yStride, from.uv, from.uvStride, to, stride, matrix, w, h);
    else
        failed = libyuv::I420ToARGBMatrix(from.y, from.yStride, from.u, from.uStride, from.v, from.vStride, to,
                                          stride, matrix, w, h);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    // The library writes blue first; Qt's 32-bit pixels are words, alpha first in memory here.
    if (!failed)
        failed = libyuv::ARGBToBGRA(to, stride, to, stride, w, h);
#endif
    return failed == 0;
}

// While playing, the picture before this one may not be drawn yet: it came
// a moment ago (after a stall of the machine the sink hands over every
// picture that is due at once), or the UI thread is busy for a moment. This
// one waits for that draw, up to kDrawWaitNs, so that each picture is shown;
// but only while the window is drawing (it drew within kDrawingNs): a window
// that does not draw (minimized) or a UI thread busy for longer holds the
// stream up about that long once. The wait holds the base sink's preroll
// lock, which a pause, a flush and a stop take: they unlock the element first
// (see the element below), which ends the wait at once. True if it waited.
bool waitForDraw(PictureSlot *slot, QMutexLocker<QMutex> &lock)
{
    const auto waits = [slot] { return slot->posted && slot->target && !slot->unlocked; };
    if (!waits() || !slot->drawn() || nowNs() - slot->drawnNs > kDrawingNs)
        return false;
    const QDeadlineTimer deadline(std::chrono::nanoseconds(kDrawWaitNs), Qt::PreciseTimer);
    while (waits() && slot->taken.wait(lock.mutex(), deadline)) {
    }
    return true;
}

// Runs on the streaming thread, for the picture of a preroll (an open, a
// seek) and, with `playing`, for each picture as it is due while playing.
GstFlowReturn takeSample(GstSample *sample, PictureSlot *slot, bool playing) noexcept
{
    if (!sample)
        return GST_FLOW_ERROR;
    bool replaced = false, waited = false;
    qint64 drawnNs = 0;
    try {
        QMutexLocker lock(&slot->mutex);
        waited = playing && waitForDraw(slot, lock);
        if (slot->posted && slot->drawn()) {
            ++slot->skipped;
            replaced = true;
            drawnNs = slot->drawnNs;
        }
        std::swap(slot->latest, sample);
        ++slot->serial;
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
    // What the video benchmark shows of each picture not shown: printed after
    // the slot is free again, so that the UI thread's draw never waits for it.
    if (replaced && benchMarks().isDebugEnabled())
        std::fprintf(stderr, "kavro-bench: picture not shown: last draw %lld ms before, %s\n",
                     (long long)((nowNs() - drawnNs) / 1000000), waited ? "waited" : "did not wait");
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

// The element: GStreamer's app sink, which also lets go of a picture waiting
// for its draw when the base sink unlocks it. The base sink does that before
// it takes its preroll lock for a state change down from playing, a flush (a
// flushing seek) or a shutdown, and ends it (unlock_stop) once it holds the
// lock, when no picture is being taken; the app sink's own unlocking runs as
// before.
struct PictureElement
{
    GstAppSink parent;
    std::shared_ptr<PictureSlot> *slot; // owned; set by makeElement()
};
struct PictureElementClass
{
    GstAppSinkClass parent;
};

G_DEFINE_TYPE(PictureElement, kavro_picture_element, GST_TYPE_APP_SINK)

void setUnlocked(GstBaseSink *sink, bool unlocked)
{
    if (std::shared_ptr<PictureSlot> *slot = reinterpret_cast<PictureElement *>(sink)->slot) {
        QMutexLocker lock(&(*slot)->mutex);
        (*slot)->unlocked = unlocked;
        (*slot)->taken.wakeAll();
    }
}

gboolean unlockElement(GstBaseSink *sink)
{
    setUnlocked(sink, true);
    const GstBaseSinkClass *appSink = GST_BASE_SINK_CLASS(kavro_picture_element_parent_class);
    return appSink->unlock ? appSink->unlock(sink) : TRUE;
}

gboolean unlockStopElement(GstBaseSink *sink)
{
    setUnlocked(sink, false);
    const GstBaseSinkClass *appSink = GST_BASE_SINK_CLASS(kavro_picture_element_parent_class);
    return appSink->unlock_stop ? appSink->unlock_stop(sink) : TRUE;
}

void finalizeElement(GObject *object)
{
    delete reinterpret_cast<PictureElement *>(object)->slot;
    G_OBJECT_CLASS(kavro_picture_element_parent_class)->finalize(object);
}

void kavro_picture_element_class_init(PictureElementClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = &finalizeElement;
    GST_BASE_SINK_CLASS(klass)->unlock = &unlockElement;
    GST_BASE_SINK_CLASS(klass)->unlock_stop = &unlockStopElement;
}

void kavro_picture_element_init(PictureElement *element)
{
    element->slot = nullptr;
}

} // namespace

// A picture brought to the size it is drawn at, in the same layout, before
// its conversion: kept from one draw to the next while the sizes stay.
struct PictureSink::Scaled
{
    QSize size;
    std::vector<uint8_t> bytes;

    // Scales `from` (`fromSize`) into this buffer at `to`, and returns its planes.
    std::optional<Planes> scale(const Planes &from, QSize fromSize, QSize to)
    {
        const int w = to.width(), h = to.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
        // Both layouts take the same room: the luma, and half as much chroma.
        if (size != to) {
            size = to;
            bytes.assign(size_t(w) * h + size_t(cw) * ch * 2, 0);
        }
        Planes p;
        uint8_t *y = bytes.data(), *c = y + size_t(w) * h;
        p.y = y;
        p.yStride = w;
        int failed = 0;
        if (from.uv) {
            p.uv = c;
            p.uvStride = cw * 2;
            p.vFirst = from.vFirst; // scaled as pairs, the order stays
            failed = libyuv::NV12Scale(from.y, from.yStride, from.uv, from.uvStride, fromSize.width(),
                                       fromSize.height(), y, w, c, cw * 2, w, h, libyuv::kFilterBox);
        } else {
            uint8_t *v = c + size_t(cw) * ch;
            p.u = c;
            p.v = v;
            p.uStride = p.vStride = cw;
            failed = libyuv::I420Scale(from.y, from.yStride, from.u, from.uStride, from.v, from.vStride,
                                       fromSize.width(), fromSize.height(), y, w, c, cw, v, cw, w, h,
                                       libyuv::kFilterBox);
        }
        if (failed)
            return std::nullopt;
        return p;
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
    auto *element = GST_ELEMENT(g_object_new(kavro_picture_element_get_type(), "name", "video-sink", nullptr));
    if (!element)
        return nullptr;
    reinterpret_cast<PictureElement *>(element)->slot = new std::shared_ptr<PictureSlot>(m_slot);
    // Raw pictures in the layouts decoders commonly make (others are
    // converted to one of them on the way, by playbin's own converter): the
    // conversion to RGB is done once, when a picture is drawn, straight into
    // the window's buffer. Pictures are taken when due on the pipeline's
    // clock, in step with the sound; none is held back or dropped here (the
    // sink's defaults).
    GstCaps *caps = gst_caps_from_string("video/x-raw, format=(string){ I420, YV12, NV12, NV21 }");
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
        m_slot->drawnNs = nowNs();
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
    // Straight into the target's rectangle: its first pixel, the image's line
    // length. A picture drawn at another size is scaled first, in its own
    // layout, where a quarter of the pixels carry the colour.
    const QSize own(int(GST_VIDEO_INFO_WIDTH(&in)), int(GST_VIDEO_INFO_HEIGHT(&in)));
    std::optional<Planes> planes = planesOf(source);
    if (own != rect.size()) {
        if (!m_scaled)
            m_scaled = std::make_unique<Scaled>();
        planes = m_scaled->scale(*planes, own, rect.size());
    }
    const int stride = int(target.bytesPerLine());
    uint8_t *first = target.bits() + qsizetype(rect.y()) * stride + qsizetype(rect.x()) * 4;
    if (!planes || !toRgb32(*planes, rect.size(), matrixOf(in.colorimetry), first, stride))
        serial = 0;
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
