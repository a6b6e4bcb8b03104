// The open and preroll wait: state changes in GStreamer's thread pool and the bounded wait for their outcome.
#include "platform/media/gst/preroll.h"

#include "platform/media/gst/gsterrors.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Name of the message with which a state change run in GStreamer's thread pool
// reports its result back to the waiting open().
constexpr const char *StateReplyName = "media-device-state-reply";

void changeStateInPool(GstElement *element, gpointer data) noexcept
{
    const auto state = static_cast<GstState>(GPOINTER_TO_INT(data));
    const GstStateChangeReturn result = gst_element_set_state(element, state);
    GstStructure *reply = gst_structure_new(StateReplyName, "result", G_TYPE_INT, int(result), nullptr);
    gst_element_post_message(element, gst_message_new_application(GST_OBJECT(element), reply));
}

// What a teardown in the pool is handed: the file's name, and the promise
// that tells whoever waits that it is done.
struct TearDown
{
    QByteArray localName;
    std::promise<void> done;
};

void tearDownInPool(GstElement *element, gpointer data) noexcept
{
    const QByteArray *localName = &static_cast<const TearDown *>(data)->localName;
    struct stat info = {};
    if (::stat(localName->constData(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
        gst_element_set_state(element, GST_STATE_NULL);
        return;
    }
    // A reader blocked in open(2) on a pipe nobody writes to wakes when a writer
    // appears, and reads end of file once that writer is gone again. The file
    // source opens the pipe a second time when it falls back from pulling to
    // pushing, so keep waking readers until the pipeline has stopped.
    std::atomic<bool> stopped = false;
    std::thread waker;
    try {
        waker = std::thread([&stopped, name = *localName] {
            for (int round = 0; round < 200 && !stopped; ++round) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    } catch (...) {
        // No thread to spare: the pipeline may stay stuck, but only in this pool thread.
    }
    gst_element_set_state(element, GST_STATE_NULL);
    stopped = true;
    if (waker.joinable())
        waker.join();
}

void endTearDown(gpointer data) noexcept
{
    auto *task = static_cast<TearDown *>(data);
    task->done.set_value();
    delete task;
}

std::future<void> tearDown(GstElement *pipeline, const QByteArray &localName)
{
    auto *task = new TearDown{localName, {}};
    std::future<void> done = task->done.get_future();
    gst_element_call_async(pipeline, tearDownInPool, task, endTearDown);
    return done;
}

} // namespace

void prerollInPool(GstElement *pipeline)
{
    gst_element_call_async(pipeline, changeStateInPool, GINT_TO_POINTER(GST_STATE_PAUSED), nullptr);
}

namespace {

struct Change
{
    std::function<GstStateChangeReturn(GstElement *)> run;
    int serial;
};

std::atomic<int> changeSerial = 0;

void runChangeInPool(GstElement *element, gpointer data) noexcept
{
    const auto *change = static_cast<Change *>(data);
    GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;
    try {
        result = change->run(element);
    } catch (...) {
        // Nothing may unwind through GStreamer: the change failed.
    }
    GstStructure *reply = gst_structure_new(StateReplyName, "result", G_TYPE_INT, int(result), "serial", G_TYPE_INT,
                                            change->serial, nullptr);
    gst_element_post_message(element, gst_message_new_application(GST_OBJECT(element), reply));
}

void deleteChange(gpointer data) noexcept
{
    delete static_cast<Change *>(data);
}

} // namespace

int changeInPool(GstElement *pipeline, std::function<GstStateChangeReturn(GstElement *)> change)
{
    const int serial = ++changeSerial;
    gst_element_call_async(pipeline, runChangeInPool, new Change{std::move(change), serial}, deleteChange);
    return serial;
}

Media::Error waitForChange(GstElement *pipeline, const QByteArray &localName, int serial, QDeadlineTimer until,
                           bool replyEnds, const std::function<void()> &whileWaiting, ChangeEnd *end)
{
    constexpr auto mask = GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION);
    GstBus *bus = gst_element_get_bus(pipeline);
    QDeadlineTimer slice(Media::WaitSliceMs);
    Media::Error failure;
    *end = ChangeEnd::Pending;
    while (*end == ChangeEnd::Pending) {
        if (slice.hasExpired()) {
            if (whileWaiting)
                whileWaiting();
            slice.setRemainingTime(Media::WaitSliceMs);
        }
        const qint64 left = until.remainingTime();
        const qint64 wait = std::max<qint64>(std::min(left, slice.remainingTime()), 0);
        GstMessage *message = gst_bus_timed_pop_filtered(bus, GstClockTime(wait) * GST_MSECOND, mask);
        if (!message) {
            if (until.hasExpired())
                break;
            continue;
        }
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            *end = ChangeEnd::Done;
            break;
        case GST_MESSAGE_ERROR:
            failure = classifyError(message, localName);
            *end = ChangeEnd::Failed;
            break;
        case GST_MESSAGE_APPLICATION: {
            const GstStructure *reply = gst_message_get_structure(message);
            int result = GST_STATE_CHANGE_ASYNC;
            int from = 0;
            if (reply && gst_structure_has_name(reply, StateReplyName)
                && gst_structure_get_int(reply, "result", &result) && gst_structure_get_int(reply, "serial", &from)
                && from == serial) {
                if (result == GST_STATE_CHANGE_FAILURE)
                    *end = ChangeEnd::Refused;
                else if (replyEnds || result != GST_STATE_CHANGE_ASYNC)
                    *end = ChangeEnd::Done;
            }
            break;
        }
        default:
            break;
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return failure;
}

void letGoInPool(GstElement *pipeline, const QByteArray &localName)
{
    tearDown(pipeline, localName);
}

bool letGoInPoolAndWait(GstElement *pipeline, const QByteArray &localName, const std::function<void()> &whileWaiting,
                        int boundMs)
{
    return waitInSlices(tearDown(pipeline, localName), boundMs, whileWaiting);
}

Media::Error waitOnBus(GstElement *pipeline, Media::ErrorCode onTimeout, const QByteArray &localName,
                       const std::function<void()> &whileWaiting, QStringList *missingOnSuccess)
{
    constexpr auto mask = GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT
                                         | GST_MESSAGE_APPLICATION);
    GstBus *bus = gst_element_get_bus(pipeline);
    const QDeadlineTimer deadline(Media::WaitBoundMs);
    QDeadlineTimer slice(Media::WaitSliceMs);
    QStringList missing;
    Media::Error failure;
    bool finished = false;
    while (!finished) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            failure.code = onTimeout;
            break;
        }
        // The wait goes in slices: between them the program repaints its windows.
        if (slice.hasExpired()) {
            if (whileWaiting)
                whileWaiting();
            slice.setRemainingTime(Media::WaitSliceMs);
        }
        const qint64 wait = std::min(left, std::max<qint64>(slice.remainingTime(), 1));
        GstMessage *message = gst_bus_timed_pop_filtered(bus, GstClockTime(wait) * GST_MSECOND, mask);
        if (!message)
            continue;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            finished = true;
            break;
        case GST_MESSAGE_ERROR: {
            failure = classifyError(message, localName);
            // Other errors and missing-plugin notes may already be queued behind it.
            while (GstMessage *late = gst_bus_pop(bus)) {
                if (GST_MESSAGE_TYPE(late) == GST_MESSAGE_ERROR) {
                    Media::Error other = classifyError(late, localName);
                    if (tellsMore(other.code, failure.code))
                        failure = std::move(other);
                } else if (gst_is_missing_plugin_message(late)) {
                    missing.append(missingPluginText(late));
                }
                gst_message_unref(late);
            }
            finished = true;
            break;
        }
        case GST_MESSAGE_ELEMENT:
            if (gst_is_missing_plugin_message(message))
                missing.append(missingPluginText(message));
            break;
        case GST_MESSAGE_APPLICATION: {
            const GstStructure *reply = gst_message_get_structure(message);
            int result = GST_STATE_CHANGE_ASYNC;
            if (reply && gst_structure_has_name(reply, StateReplyName)
                && gst_structure_get_int(reply, "result", &result)) {
                if (result == GST_STATE_CHANGE_FAILURE) {
                    // Elements post their error before failing the change, so
                    // an error would have come first; this one had none.
                    failure.code = Media::DeviceFailure;
                    finished = true;
                } else if (result != GST_STATE_CHANGE_ASYNC) {
                    finished = true; // done at once: no async-done will follow
                }
            }
            break;
        }
        default:
            break;
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    if (missingOnSuccess && failure.code == Media::NoError) {
        missing.removeDuplicates();
        *missingOnSuccess = missing;
    }
    return blameMissingPlugins(std::move(failure), std::move(missing));
}
