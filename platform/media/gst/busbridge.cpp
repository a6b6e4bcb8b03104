// The bus bridge: the bus's sync handler, which runs on GStreamer's threads and posts what the UI thread must see.
#include "platform/media/gst/busbridge.h"

#include <QCoreApplication>
#include <QMutex>

#include <gst/pbutils/pbutils.h>

// What the bus's sync handler needs from the device. The bus owns it and frees
// it only when the bus itself goes, which cannot happen while a streaming thread
// is posting; so the handler never sees it freed. The device cuts the link when
// it lets go of the pipeline, and from then on nothing reaches the device.
struct BusLink
{
    QMutex mutex;
    QObject *target = nullptr;
    quint64 generation = 0;
};

const QEvent::Type BusEvent::Type = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type NoticeEvent::Type = static_cast<QEvent::Type>(QEvent::registerEventType());

BusEvent::BusEvent(quint64 generation, GstMessage *message)
    : QEvent(Type), m_generation(generation), m_message(gst_message_ref(message))
{
}

BusEvent::~BusEvent()
{
    gst_message_unref(m_message);
}

NoticeEvent::NoticeEvent(quint64 generation, Media::NotifyValue value)
    : QEvent(Type), m_generation(generation), m_value(value)
{
}

namespace {

// Runs on whichever GStreamer thread posts a message.
GstBusSyncReply busSyncHandler(GstBus *, GstMessage *message, gpointer data) noexcept
{
    auto *link = static_cast<BusLink *>(data);
    const auto forward = [link, message] {
        try {
            QMutexLocker lock(&link->mutex);
            if (link->target)
                QCoreApplication::postEvent(link->target, new BusEvent(link->generation, message));
        } catch (...) {
            // Out of memory on a streaming thread: the notice is lost, the
            // stream goes on; nothing may unwind through GStreamer.
        }
    };
    // A handler that drops a message owns it and must free it; otherwise the
    // message, and through it the pipeline it came from, would live on.
    const auto drop = [message] {
        gst_message_unref(message);
        return GST_BUS_DROP;
    };
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_APPLICATION:
        return GST_BUS_PASS;
    case GST_MESSAGE_ELEMENT:
        return gst_is_missing_plugin_message(message) ? GST_BUS_PASS : drop();
    case GST_MESSAGE_ERROR:
        // Both: a blocking wait must fail on it, and an error while playing
        // (nobody waiting) must still end the playback.
        forward();
        return GST_BUS_PASS;
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_CLOCK_LOST:
        forward();
        return drop();
    default:
        return drop();
    }
}

void deleteBusLink(gpointer data) noexcept
{
    delete static_cast<BusLink *>(data);
}

} // namespace

BusLink *linkBus(GstElement *pipeline, QObject *target, quint64 generation)
{
    auto *link = new BusLink;
    link->target = target;
    link->generation = generation;
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, busSyncHandler, link, deleteBusLink);
    gst_object_unref(bus);
    return link;
}

void cutBusLink(BusLink *link)
{
    QMutexLocker lock(&link->mutex);
    link->target = nullptr;
}
