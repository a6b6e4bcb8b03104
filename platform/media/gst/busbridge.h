// The bus bridge: messages from GStreamer's threads and the device's own notices, carried to the UI thread as posted events stamped with the pipeline's generation.
#pragma once

#include "platform/media/mediatypes.h"

#include <QEvent>

#include <gst/gst.h>

class QObject;
struct BusLink;

// A bus message carried to the UI thread, stamped with the pipeline it came from.
class BusEvent : public QEvent
{
public:
    static const QEvent::Type Type;

    BusEvent(quint64 generation, GstMessage *message);
    ~BusEvent() override;
    Q_DISABLE_COPY_MOVE(BusEvent)

    const quint64 m_generation;
    GstMessage *const m_message;
};

// A completion notice on its way through the event loop, as the classic
// notices came as window messages.
class NoticeEvent : public QEvent
{
public:
    static const QEvent::Type Type;

    NoticeEvent(quint64 generation, Media::NotifyValue value);

    const quint64 m_generation;
    const Media::NotifyValue m_value;
};

// Hands the messages of `pipeline`'s bus that the UI must act on (end of
// stream, errors, duration changes, a lost clock) to `target` as BusEvents
// stamped with `generation`. Those a blocking wait pops (async-done, errors,
// missing plug-ins, the pool's replies) stay queued on the bus; all others are
// dropped, so that the queue cannot grow while playing.
BusLink *linkBus(GstElement *pipeline, QObject *target, quint64 generation);

// From now on nothing of the link's pipeline reaches its target. The bus
// frees the link when it goes itself.
void cutBusLink(BusLink *link);
