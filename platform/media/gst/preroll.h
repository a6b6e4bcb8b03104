// The open and preroll wait: the first state change run in GStreamer's thread pool, the bounded blocking wait on the bus, letting go of a failed pipeline.
#pragma once

#include "platform/media/mediatypes.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include <gst/gst.h>

// Waits for `future` for at most `boundMs`, in slices of WaitSliceMs between
// which `whileWaiting` (if set) runs: the windows are painted meanwhile.
// True when the future is ready.
template<typename Future>
bool waitInSlices(const Future &future, int boundMs, const std::function<void()> &whileWaiting)
{
    const QDeadlineTimer deadline(boundMs);
    while (future.wait_for(std::chrono::milliseconds(std::min<qint64>(deadline.remainingTime(), Media::WaitSliceMs)))
           != std::future_status::ready) {
        if (deadline.hasExpired())
            return false;
        if (whileWaiting)
            whileWaiting();
    }
    return true;
}

// Starts the first state change of a new pipeline (to paused) in GStreamer's
// thread pool: opening a source may block inside the kernel (a named pipe
// without a writer blocks in open(2)), and the UI thread must be able to give
// up on it. The change reports its result on the bus, for waitOnBus().
void prerollInPool(GstElement *pipeline);

// Runs `change` on the pipeline in GStreamer's thread pool and posts its
// result (a GstStateChangeReturn) on the bus for waitForChange(): a state
// change or a seek there blocks no one but the pool when an element of the
// pipeline stops answering. A seek reports GST_STATE_CHANGE_FAILURE when the
// medium refuses it, GST_STATE_CHANGE_ASYNC when it is under way.
// Returns the number its reply carries: each call's own.
int changeInPool(GstElement *pipeline, std::function<GstStateChangeReturn(GstElement *)> change);

// How a change run by changeInPool() ended, as far as waitForChange() saw.
enum class ChangeEnd {
    Done,     // through (async-done, or a result that needs no more)
    Refused,  // the pool's change said GST_STATE_CHANGE_FAILURE with no error
    Failed,   // an error came on the bus: see the returned failure
    Pending   // `until` came first: the change is still under way
};

// Pops the pipeline's bus until the change under way is done, has failed, or
// `until` has come. With `replyEnds`, the pool's reply ends the wait (a change
// to playing, which need not be waited for); otherwise an asynchronous change
// ends with async-done. `whileWaiting` (if set) runs at least every
// WaitSliceMs. The failure, when `end` is Failed.
// Only the reply of change `serial` counts: that of an earlier change that
// was not waited for (the pause at the end of the medium) is passed over.
Media::Error waitForChange(GstElement *pipeline, const QByteArray &localName, int serial, QDeadlineTimer until,
                           bool replyEnds, const std::function<void()> &whileWaiting, ChangeEnd *end);

// Pops the pipeline's bus until its pending state change is done, has failed,
// or WaitBoundMs has run out (then the failure is `onTimeout`). Never runs a
// main loop: the bus queue holds exactly what the bus bridge lets through.
// `localName` is the file being played, for telling failures apart. While it
// waits, `whileWaiting` (if set) runs at least every WaitSliceMs.
// `missing` (if given) receives what missing-plugin messages asked for
// when the change succeeded all the same (a stream nothing could decode).
Media::Error waitOnBus(GstElement *pipeline, Media::ErrorCode onTimeout, const QByteArray &localName,
                       const std::function<void()> &whileWaiting, QStringList *missing = nullptr);

// Lets go of a pipeline that failed to open without making the UI wait for it:
// its threads may be stuck in I/O and would hold the change to the null state
// with them. The pool holds its own reference while it works.
void letGoInPool(GstElement *pipeline, const QByteArray &localName);

// The same, then waits until the pipeline has stopped, for at most WaitBoundMs
// or `boundMs` (`whileWaiting` runs at least every WaitSliceMs): until then its sinks hold
// on to their connections to the sound server, which a new sink in the same
// program would share. False when the wait ran out; the pool goes on.
bool letGoInPoolAndWait(GstElement *pipeline, const QByteArray &localName, const std::function<void()> &whileWaiting,
                        int boundMs = Media::WaitBoundMs);
