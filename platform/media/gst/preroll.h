// The open and preroll wait: the first state change run in GStreamer's thread pool, the bounded blocking wait on the bus, letting go of a failed pipeline.
#pragma once

#include "platform/media/mediatypes.h"

#include <QByteArray>

#include <functional>

#include <gst/gst.h>

// Starts the first state change of a new pipeline (to paused) in GStreamer's
// thread pool: opening a source may block inside the kernel (a named pipe
// without a writer blocks in open(2)), and the UI thread must be able to give
// up on it. The change reports its result on the bus, for waitOnBus().
void prerollInPool(GstElement *pipeline);

// Pops the pipeline's bus until its pending state change is done, has failed,
// or WaitBoundMs has run out (then the failure is `onTimeout`). Never runs a
// main loop: the bus queue holds exactly what the bus bridge lets through.
// `localName` is the file being played, for telling failures apart. While it
// waits, `whileWaiting` (if set) runs at least every WaitSliceMs.
Media::Error waitOnBus(GstElement *pipeline, Media::ErrorCode onTimeout, const QByteArray &localName,
                       const std::function<void()> &whileWaiting);

// Lets go of a pipeline that failed to open without making the UI wait for it:
// its threads may be stuck in I/O and would hold the change to the null state
// with them. The pool holds its own reference while it works.
void letGoInPool(GstElement *pipeline, const QByteArray &localName);

// The same, then waits until the pipeline has stopped, for at most WaitBoundMs
// (`whileWaiting` runs at least every WaitSliceMs): until then its sinks hold
// on to their connections to the sound server, which a new sink in the same
// program would share. False when the wait ran out; the pool goes on.
bool letGoInPoolAndWait(GstElement *pipeline, const QByteArray &localName, const std::function<void()> &whileWaiting);
