// The video sink: each picture kept as decoded for the UI thread, which is told through a posted event and converts it straight into the window's own buffer.
#pragma once

#include "platform/media/mediaengine.h"

#include <QEvent>

#include <memory>

#include <gst/gst.h>

struct PictureSlot;

// A new picture is due; the latest is taken from the slot. Stamped with the
// pipeline's generation, as the bus's events are.
class PictureEvent : public QEvent
{
public:
    static const QEvent::Type Type;
    explicit PictureEvent(quint64 generation) : QEvent(Type), m_generation(generation) {}
    const quint64 m_generation;
};

// Where one pipeline's pictures wait for the UI thread. The streaming thread
// puts each picture here as it is due and posts one PictureEvent to `target`
// unless one is on its way already; the UI thread draws the latest.
class PictureSink
{
public:
    PictureSink(QObject *target, quint64 generation);
    ~PictureSink();
    Q_DISABLE_COPY_MOVE(PictureSink)

    // The sink element for playbin's "video-sink", floating. It keeps the slot
    // alive as long as it lives itself, so a pipeline let go of off the UI
    // thread may still hand it pictures; they go nowhere once cut.
    GstElement *makeElement();
    // The size the latest picture is meant to be seen at; empty before the first.
    QSize pictureSize() const;
    // See MediaEngine::drawPicture.
    quint64 draw(QImage &target, const QRect &rect);
    PictureCounts counts() const;
    // From now on nothing reaches the target.
    void cut();

private:
    std::shared_ptr<PictureSlot> m_slot;
    // The last draw's picture at the size it was drawn at, when that was not its own.
    struct Scaled;
    std::unique_ptr<Scaled> m_scaled;
};
