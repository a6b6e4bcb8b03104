// The media module's device: a GStreamer playbin opened, played, paused and sought, with its notices; and the module's entry.
#include "platform/media/mediaengine.h"

#include "platform/media/gst/busbridge.h"
#include "platform/media/gst/framewalk.h"
#include "platform/media/gst/gsterrors.h"
#include "platform/media/gst/picturesink.h"
#include "platform/media/gst/positionclock.h"
#include "platform/media/gst/preroll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gst/base/gstbaseparse.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Media;

namespace {
class LengthCount;
}

// The media device itself, as MediaDevice and MediaEngine describe it.
class GstEngine : public QObject, public MediaEngine
{
    Q_OBJECT

public:
    GstEngine()
    {
        m_watch.setInterval(20);
        connect(&m_watch, &QTimer::timeout, this, &GstEngine::watchChange);
    }
    ~GstEngine() override { close(); }

    void setNotify(std::function<void(NotifyValue)> notify) override { m_notify = std::move(notify); }
    void setWhileWaiting(std::function<void()> whileWaiting) override { m_whileWaiting = std::move(whileWaiting); }
    Error open(const QString &fileName) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QString fileName() const override { return m_fileName; }
    int length() override;
    int position() override;
    Mode mode() const override { return m_mode; }
    bool play(bool autoRewind) override;
    bool pause() override;
    bool resume() override;
    bool stop() override;
    bool seekToStart() override;
    bool seekToEnd() override;
    bool seekTo(int ms) override;
    QString title() const override { return m_title; }
    bool hasVideo() const override { return m_hasVideo; }
    void setVolume(double volume) override;
    void setAudioSink(const QByteArray &factory) override { m_chosenAudioSink = factory; }
    Error takeFailure() override { return std::exchange(m_failure, Error()); }
    void setPictureChanged(std::function<void()> changed) override { m_pictureChanged = std::move(changed); }
    QSize pictureSize() const override { return m_pictures ? m_pictures->pictureSize() : QSize(); }
    quint64 drawPicture(QImage &target, const QRect &rect) override
    {
        return m_pictures ? m_pictures->draw(target, rect) : 0;
    }
    PictureCounts pictureCounts() const override { return m_pictures ? m_pictures->counts() : PictureCounts(); }

protected:
    bool event(QEvent *event) override;

private:
    void tell(NotifyValue value)
    {
        if (m_notify)
            m_notify(value);
    }
    void handleBusMessage(GstMessage *message);
    // Makes a playbin for the file and prerolls it, blocking for at most
    // WaitBoundMs; on failure nothing is left of it.
    Error startPipeline(const QByteArray &localName);
    // The pipeline reported an error: see fail().
    void failPlayback(GstMessage *error);
    // Reads the medium's title tag and whether it has pictures, once prerolled.
    void readStreams();
    // A pipeline that has failed is let go of at once, whatever broke it, so
    // that no later command waits on it: the device stays open, stopped where
    // playback stood, and the next play makes the pipeline anew there.
    // `failure` (unless NoError) is what the next command or notice raises.
    void fail(Error failure);
    // Makes the pipeline anew at the held position after a failure. When it
    // fails, the device has failed again: a notice tells of it.
    bool rebuild();
    // The sound sink failed as playback started, before anything was heard:
    // the sound server went away while the pipeline stood idle. Playback
    // starts anew from where it started, on a new pipeline; if the sound is
    // still away, that fails as any play without sound output does.
    void playAnew();
    void postNotice(NotifyValue value);
    // Sets the pipeline playing, returning at once, and asks for a notice.
    bool startPlaying();
    void cutPendingNotice(NotifyValue value);
    bool pausePipeline();
    bool seekPipelineToStart();
    // A flushing seek to `ms` and the wait for it. A medium that refuses to
    // seek stays where it is: false, unless `orFromStart` (a fresh pipeline
    // then plays from its start). When the wait fails, so does the device.
    bool seekPipeline(int ms, bool orFromStart = false);
    // seekPipeline() with the mode Seeking while it waits and `after` once it
    // is through. When the wait failed, the device failed with it: false, the
    // pipeline let go of and the mode the one the failure left.
    bool seekInMode(int ms, Mode after, bool orFromStart = false);
    // Runs `change` (a state change or a seek) in GStreamer's pool and waits
    // for it, for at most AnswerMs: an element that stops answering holds up
    // the pool, never the windows. A change not through by then goes on while
    // the command answers (true, as if it were through); the event loop
    // watches it, and when it is not through within WaitBoundMs of the first
    // change that went unanswered, the device fails with OperationTimedOut
    // and the pipeline is let go of. False when the change failed (the device
    // with it: the pipeline let go of) or, with `refused`, was refused (then
    // *refused is set and the device stands as it was).
    bool runChange(std::function<GstStateChangeReturn(GstElement *)> change, bool replyEnds = false,
                   bool *refused = nullptr);
    // Waits for the change under way until `answer`; see runChange().
    bool awaitChange(QDeadlineTimer answer, bool replyEnds, bool *refused);
    // The event loop's look at a change that went unanswered.
    void watchChange();
    void dropQueuedMessages();
    int queryLength() const;
    // The length at open: the frames' own count where GStreamer can only
    // estimate it, else what GStreamer tells.
    void measureLength(LengthCount &counting);
    // The length while playing at `ms`, taken again from time to time where it
    // was not counted: see followLength() below.
    int lengthBeyond(int ms);
    // At the end of playback a length that was not counted becomes the end's position.
    void lengthAtEnd();
    std::optional<int> queryPosition() const;
    // Lets go of the pipeline. A pipeline that failed (its file named) is let
    // go off the UI thread: its threads may be stuck in I/O. `waitUntilStopped`
    // waits for that, within the usual bound, before it returns.
    void letGoOfPipeline(const QByteArray &failedLocalName = QByteArray(), bool waitUntilStopped = false);

    std::function<void(NotifyValue)> m_notify;
    std::function<void()> m_whileWaiting;
    std::function<void()> m_pictureChanged;
    bool m_open = false;
    // Null while open only after a failure, until the next play makes it anew.
    GstElement *m_pipeline = nullptr;
    BusLink *m_link = nullptr;
    // The pictures of the pipeline, when someone shows them; the last one
    // stays after the pipeline is let go of, until the medium closes.
    std::unique_ptr<PictureSink> m_pictures;
    // Goes up with every pipeline let go: posted events of an older one are dropped.
    quint64 m_generation = 0;
    QString m_fileName;
    Mode m_mode = NotReady;
    bool m_atEnd = false;
    bool m_noticePending = false;
    int m_lengthMs = -1;
    // Whether m_lengthMs was counted from the file's frames, not estimated.
    bool m_lengthExact = false;
    // When a length that was not counted was last taken again while playing.
    QElapsedTimer m_lengthCheckedAt;
    // Where playback stood when the pipeline failed and was let go of.
    int m_heldMs = 0;
    // Where this stretch of playing started (play, resume).
    int m_startedAtMs = 0;
    // Playing on a pipeline that playAnew() made: a sink that fails on it
    // too has a server that fails, and that is told. Until the next command.
    bool m_playingAnew = false;
    // The sound sink to make instead of the automatic one: the chosen one,
    // or after a lost sound output the same kind of sink, so that play fails
    // clearly while it is still gone instead of falling back to a silent sink.
    QByteArray m_audioSink;
    // The one setAudioSink() chose, for every open; empty for the automatic one.
    QByteArray m_chosenAudioSink;
    Error m_failure;
    // A change under way that a command stopped waiting for, and when the
    // playback service is given up on if it is still not through.
    bool m_changePending = false;
    bool m_pendingReplyEnds = false;
    int m_pendingSerial = 0;
    QDeadlineTimer m_changeDeadline;
    QTimer m_watch;
    QString m_title;
    // What missing-plugin messages asked for during an open that succeeded.
    QStringList m_missingAtOpen;
    bool m_hasVideo = false;
    double m_volume = 1.0;
    PositionClock m_clock{[this] { return queryPosition(); }};
};

namespace {

// How far playback may have gone before its sound sink failed for the failure
// to count as the sink's finding, as playing started, that its server had
// gone while it stood idle: a sink fails on its first samples, a few
// milliseconds in.
constexpr int SilentStartMs = 250;

// How long a command (pause, stop, a seek, play) waits for the playback
// service before it answers and the windows take input again; a change still
// under way then is watched from the event loop. A local file's seek or pause
// takes a few milliseconds.
constexpr int AnswerMs = 150;

// How long letting go of a healthy pipeline waits for it to stop, so that its
// sound output is closed before the next one opens; one that takes longer is
// left to stop on its own.
constexpr int LetGoMs = 150;

// Empty when GStreamer is ready, else why it is not. Initialised once, on the
// first open, so that creating the component never fails.
const QString &gstreamerProblem()
{
    static const QString problem = [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            QString text = error ? QString::fromUtf8(error->message) : u"initialisation failed"_s;
            g_clear_error(&error);
            return text;
        }
        gst_pb_utils_init();
        return QString();
    }();
    return problem;
}

int clampedMs(gint64 ns)
{
    if (ns <= 0)
        return 0;
    const gint64 ms = ns / GST_MSECOND;
    return ms > INT_MAX ? INT_MAX : int(ms);
}

// A stream without a duration header (a constant-rate MP3 without a Xing frame)
// has no duration until its parser has seen many frames, which the paused state
// never gives it; but the parser can already turn its input's byte size into time
// from the frames it has seen. With several parsers (several streams) the bytes
// are shared between them and no one of them can tell.
gint64 parserEstimate(GstElement *pipeline)
{
    GstElement *parser = nullptr;
    int parsers = 0;
    GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_PARSE(element) && ++parsers == 1)
            parser = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    gint64 ns = -1;
    if (parser && parsers == 1) {
        GstPad *input = gst_element_get_static_pad(parser, "sink");
        GstPad *output = gst_element_get_static_pad(parser, "src");
        gint64 bytes = -1;
        if (input && output && gst_pad_peer_query_duration(input, GST_FORMAT_BYTES, &bytes) && bytes > 0
            && !gst_pad_query_convert(output, GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &ns))
            ns = -1;
        if (input)
            gst_object_unref(input);
        if (output)
            gst_object_unref(output);
    }
    if (parser)
        gst_object_unref(parser);
    return ns;
}

// Whether the file was found to be a GIF picture. Its decoder turns a looping
// GIF into an endless stream whose timestamps start again at nought with each
// round, so every picture after the first round comes late: the sink shows
// them as fast as they come, a core spins, and the position stays at the start.
bool isGifPicture(GstElement *pipeline)
{
    bool gif = false;
    GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!gif && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "typefind") == 0) {
            GstCaps *caps = nullptr;
            g_object_get(element, "caps", &caps, nullptr);
            if (caps && gst_caps_get_size(caps) > 0)
                gif = gst_structure_has_name(gst_caps_get_structure(caps, 0), "image/gif");
            if (caps)
                gst_caps_unref(caps);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return gif;
}

} // namespace

// --- the length that is not written in the file ------------------------------

namespace {

// The length of a bare MPEG audio or ADTS stream without a header that tells
// it, counted from its frames; nothing for any other file. GStreamer guesses
// such a length from the bit rate of the first frames, which is as wrong as
// the stream's rate changes (a quiet start, a loud end).
//
// The count reads the whole file (a one-hour MP3 in about ten milliseconds
// from the page cache), so it runs on a thread of its own while the pipeline
// prerolls, and is waited for as any call to the playback service is: within
// the bound, with the windows painted. A count given up on (a file on a hung
// mount) stops at its next block and leaves the estimate in place.
class LengthCount
{
public:
    explicit LengthCount(const QString &fileName) : m_givenUp(std::make_shared<std::atomic<bool>>(false))
    {
        std::promise<std::optional<int>> counted;
        m_counted = counted.get_future();
        // Detached, so that a count given up on is never waited for: it
        // sees that at its next block, and its promise goes with it.
        std::thread([counted = std::move(counted), givenUp = m_givenUp, fileName]() mutable {
            counted.set_value(count(fileName, *givenUp));
        }).detach();
    }
    ~LengthCount() { *m_givenUp = true; }
    LengthCount(const LengthCount &) = delete;
    LengthCount &operator=(const LengthCount &) = delete;

    std::optional<int> wait(const std::function<void()> &whileWaiting)
    {
        return waitInSlices(m_counted, WaitBoundMs, whileWaiting) ? m_counted.get() : std::nullopt;
    }

private:
    static std::optional<int> count(const QString &fileName, const std::atomic<bool> &givenUp)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const FrameWalk::Reader read = [&](std::int64_t offset, std::uint8_t *into, std::int64_t size) {
            if (givenUp || !file.seek(offset))
                return std::int64_t(0);
            const qint64 got = file.read(reinterpret_cast<char *>(into), size);
            return std::int64_t(got < 0 ? 0 : got);
        };
        const std::optional<FrameWalk::Walked> walked = FrameWalk::walk(read, file.size());
        if (!walked || walked->frames == 0 || givenUp)
            return std::nullopt;
        return clampedMs(walked->nanoseconds());
    }

    std::shared_ptr<std::atomic<bool>> m_givenUp;
    std::future<std::optional<int>> m_counted;
};

// How often a length that was not counted is asked again while playing.
constexpr qint64 LengthCheckMs = 1000;
// How far ahead of the position a length is put when the position has passed
// every length GStreamer tells: the end has not come yet.
constexpr int LengthAheadMs = 1000;
// How far the position at the end may miss the length before the length is
// taken for wrong.
constexpr int EndSlackMs = 1000;

} // namespace

Error GstEngine::open(const QString &fileName)
{
    close();
    if (!gstreamerProblem().isEmpty())
        return {EngineUnavailable, gstreamerProblem(), {}};
    if (fileName.isEmpty())
        return {FileNotFound, {}, {}};

    LengthCount counting(fileName);
    // GStreamer takes file names in the local 8-bit encoding, as the file system
    // stores them; the URI escapes every byte, so spaces and Cyrillic survive.
    Error failure = startPipeline(QFile::encodeName(fileName));
    if (failure.code != NoError) {
        failure.fileName = fileName;
        return failure;
    }
    if (isGifPicture(m_pipeline)) {
        letGoOfPipeline();
        return {PictureFile, {}, fileName};
    }
    m_open = true;
    m_fileName = fileName;
    m_mode = Stopped;
    measureLength(counting);
    readStreams();
    // A stream nothing could decode (pictures without their decoder) leaves
    // the others playing; the user is told what is missing, once, by the
    // notice that follows the open.
    if (!m_missingAtOpen.isEmpty()) {
        m_failure = {PartlyPlayable, m_missingAtOpen.join(u", "_s), fileName};
        postNotice(Failure);
    }
    return {};
}

Error GstEngine::startPipeline(const QByteArray &localName)
{
    GError *uriError = nullptr;
    gchar *uri = gst_filename_to_uri(localName.constData(), &uriError);
    if (!uri) {
        const QString why = uriError ? QString::fromUtf8(uriError->message) : QString();
        g_clear_error(&uriError);
        return {FileNotFound, why, {}};
    }
    GstElement *pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline) {
        g_free(uri);
        return {MissingPlugin, u"playbin"_s, {}};
    }
    gst_object_ref_sink(pipeline);
    g_object_set(pipeline, "uri", uri, nullptr);
    g_free(uri);
    // Sound needs nothing at first: the automatic audio sink falls back to a
    // silent sink that keeps the clock when no sound server or card answers.
    if (!m_audioSink.isEmpty()) {
        GstElement *audioSink = gst_element_factory_make(m_audioSink.constData(), nullptr);
        if (!audioSink) {
            gst_object_unref(pipeline);
            return {OutputUnavailable, QString::fromLatin1(m_audioSink), {}};
        }
        // A sink that does not keep to the clock (fakesink, as it comes)
        // would run through the medium at once.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(audioSink), "sync"))
            g_object_set(audioSink, "sync", TRUE, nullptr);
        g_object_set(pipeline, "audio-sink", audioSink, nullptr);
    }
    // Only a volume changed from the start is given to the pipeline: setting it
    // at all can add a volume stage to the sound path.
    if (m_volume != 1.0)
        g_object_set(pipeline, "volume", m_volume, nullptr);
    // Pictures go to the program's own window, or, with nobody to show them,
    // nowhere: GStreamer never opens a window of its own.
    const quint64 generation = ++m_generation;
    GstElement *videoSink = nullptr;
    if (m_pictureChanged) {
        m_pictures = std::make_unique<PictureSink>(this, generation);
        videoSink = m_pictures->makeElement();
    }
    if (!videoSink) {
        videoSink = gst_element_factory_make("fakesink", "video-sink");
        g_object_set(videoSink, "sync", TRUE, nullptr);
    }
    g_object_set(pipeline, "video-sink", videoSink, nullptr);

    m_link = linkBus(pipeline, this, generation);
    m_pipeline = pipeline;

    // Prerolling a local file takes well under a second; a sleeping disk or a
    // slow network share can take a few. WaitBoundMs (10 s) leaves room for those
    // and still turns a source that never delivers (a hung mount) into an error
    // the user sees instead of a frozen window.
    prerollInPool(pipeline);
    m_missingAtOpen.clear();
    const Error failure = waitOnBus(pipeline, OpenTimedOut, localName, m_whileWaiting, &m_missingAtOpen);
    if (failure.code != NoError) {
        letGoOfPipeline(localName);
        // The sound output chosen after a loss is still away: a medium with
        // pictures plays them in silence rather than not at all, and says so once.
        if (failure.code == OutputUnavailable && m_open && m_hasVideo && !m_audioSink.isEmpty()
            && m_audioSink != "fakesink") {
            m_audioSink = "fakesink";
            const Error silent = startPipeline(localName);
            if (silent.code == NoError)
                m_failure = {SilentPictures, {}, {}};
            return silent;
        }
    }
    return failure;
}

void GstEngine::close()
{
    if (m_pipeline)
        letGoOfPipeline();
    m_open = false;
    m_fileName.clear();
    m_mode = NotReady;
    m_atEnd = false;
    m_noticePending = false;
    m_lengthMs = -1;
    m_lengthExact = false;
    m_lengthCheckedAt.invalidate();
    m_heldMs = 0;
    m_startedAtMs = 0;
    m_playingAnew = false;
    m_audioSink = m_chosenAudioSink;
    m_failure = Error();
    m_title.clear();
    m_hasVideo = false;
    m_pictures.reset();
    m_clock.reset();
}

void GstEngine::letGoOfPipeline(const QByteArray &failedLocalName, bool waitUntilStopped)
{
    cutBusLink(m_link);
    if (m_pictures)
        m_pictures->cut();
    // Notices and bus events already posted carry the old generation and are dropped.
    ++m_generation;
    m_changePending = false;
    m_watch.stop();
    GstElement *pipeline = m_pipeline;
    m_pipeline = nullptr;
    m_link = nullptr;
    // Stopped in the pool in every case: an element that has stopped
    // answering would hold the state change to null, and the window with it.
    if (failedLocalName.isNull())
        letGoInPoolAndWait(pipeline, QFile::encodeName(m_fileName), m_whileWaiting, LetGoMs);
    else if (waitUntilStopped)
        letGoInPoolAndWait(pipeline, failedLocalName, m_whileWaiting);
    else
        letGoInPool(pipeline, failedLocalName);
    gst_object_unref(pipeline);
}

void GstEngine::failPlayback(GstMessage *error)
{
    // One failure sets off others downstream of it (a sink that fails stops
    // the demuxer feeding it); they are posted after it, so the first tells
    // the cause; those still queued are looked at for the sinks' own reports.
    const QByteArray localName = QFile::encodeName(m_fileName);
    QByteArray lostSink = audioSinkFactory(error);
    Error cause = classifyError(error, localName);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    while (GstMessage *late = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        if (lostSink.isEmpty())
            lostSink = audioSinkFactory(late);
        gst_message_unref(late);
    }
    gst_object_unref(bus);

    if (!lostSink.isEmpty()) {
        m_audioSink = lostSink;
        // A sink finds out that its server has gone only when it next plays:
        // one that fails before the position has moved on from where playing
        // started lost its server while it stood idle, and no sound was cut off.
        if (m_mode == Playing && !m_playingAnew && position() - m_startedAtMs < SilentStartMs) {
            playAnew();
            return;
        }
        cause = {OutputLost, {}, {}};
    } else {
        cause.fileName = m_fileName;
    }
    fail(std::move(cause));
}

void GstEngine::fail(Error failure)
{
    m_heldMs = position();
    letGoOfPipeline(QFile::encodeName(m_fileName));
    m_mode = Stopped;
    m_noticePending = false;
    m_clock.reset();
    if (failure.code != NoError)
        m_failure = std::move(failure);
    // After the command under way, if any, has answered: the notice updates
    // the button bar and raises what is left of the failure.
    postNotice(Failure);
}

void GstEngine::readStreams()
{
    gint videoStreams = 0, audioStreams = 0;
    g_object_get(m_pipeline, "n-video", &videoStreams, "n-audio", &audioStreams, nullptr);
    m_hasVideo = videoStreams > 0;
    // The container's tags reach every stream; the first stream that has a
    // title gives it.
    const auto titleOf = [this](const char *signal, gint streams) {
        for (gint i = 0; i < streams; ++i) {
            GstTagList *tags = nullptr;
            g_signal_emit_by_name(m_pipeline, signal, i, &tags);
            gchar *text = nullptr;
            const bool found = tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &text) && text && *text;
            if (found)
                m_title = QString::fromUtf8(text).trimmed();
            g_free(text);
            if (tags)
                gst_tag_list_unref(tags);
            if (found && !m_title.isEmpty())
                return true;
        }
        return false;
    };
    m_title.clear();
    if (!titleOf("get-audio-tags", audioStreams))
        titleOf("get-video-tags", videoStreams);
}

void GstEngine::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_pipeline)
        g_object_set(m_pipeline, "volume", m_volume, nullptr);
}

bool GstEngine::seekTo(int ms)
{
    ms = std::max(ms, 0);
    if (length() > 0)
        ms = std::min(ms, length());
    m_atEnd = false;
    if (!m_pipeline) {
        // Let go of after a failure: the next play starts there.
        m_heldMs = ms;
        return true;
    }
    const bool done = seekInMode(ms, m_mode);
    if (!m_pipeline)
        return false; // the wait failed, and with it the device
    m_clock.reset();
    if (m_mode == Playing)
        m_clock.started();
    return done;
}

bool GstEngine::rebuild()
{
    Error failure = startPipeline(QFile::encodeName(m_fileName));
    if (failure.code != NoError) {
        failure.fileName = m_fileName;
        m_failure = std::move(failure);
        postNotice(Failure); // as fail() does when the seek below fails
        return false;
    }
    m_clock.reset();
    if (m_heldMs > 0 && !seekInMode(m_heldMs, Stopped, /*orFromStart=*/true))
        return false;
    m_heldMs = 0;
    return true;
}

void GstEngine::playAnew()
{
    m_heldMs = m_startedAtMs;
    // The sinks of one program share one connection to a sound server while
    // any of them holds it: until the old pipeline has stopped, a new sink
    // would take up its dead one and fail with it.
    letGoOfPipeline(QFile::encodeName(m_fileName), /*waitUntilStopped=*/true);
    m_mode = Stopped;
    // The play's notice is still to come, from the new pipeline.
    m_noticePending = false;
    m_clock.reset();
    m_playingAnew = true;
    if (rebuild() && !startPlaying())
        postNotice(Failure); // refused: stopped, and the watchers are told
}

int GstEngine::queryLength() const
{
    // A length written in a file can be forged: one that does not fit the
    // device's milliseconds (a Matroska duration of 1e15 ms, or infinity
    // turned into the largest time) is no length at all.
    const auto possible = [](gint64 ns) { return ns >= 0 && ns / GST_MSECOND <= INT_MAX; };
    gint64 ns = -1;
    if ((gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &ns) && possible(ns))
        || possible(ns = parserEstimate(m_pipeline)))
        return clampedMs(ns);
    return -1;
}

std::optional<int> GstEngine::queryPosition() const
{
    gint64 ns = -1;
    if (m_pipeline && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &ns) && ns >= 0)
        return clampedMs(ns);
    return std::nullopt;
}

int GstEngine::length()
{
    if (m_lengthMs < 0 && m_pipeline)
        m_lengthMs = queryLength();
    return m_lengthMs < 0 ? 0 : m_lengthMs;
}

void GstEngine::measureLength(LengthCount &counting)
{
    m_lengthMs = queryLength();
    m_lengthExact = false;
    m_lengthCheckedAt.invalidate();
    if (const std::optional<int> counted = counting.wait(m_whileWaiting)) {
        m_lengthMs = *counted;
        m_lengthExact = true;
    }
}

// A file may hold no length (a Matroska file written as a stream), or a
// forged one that GStreamer sets aside: its demuxer then tells the length of
// what it has read so far, or of its last cluster, and grows it as it reads
// on, mostly without a duration-changed message. So while playing, the
// length is asked again every second, and whenever the position passes it;
// a position past every length told puts the length a little ahead of it, so
// that the bar shows the end only at the end.
int GstEngine::lengthBeyond(int ms)
{
    if (m_lengthExact || !m_pipeline || m_mode != Playing)
        return length();
    const int known = length();
    if (ms > known || !m_lengthCheckedAt.isValid() || m_lengthCheckedAt.hasExpired(LengthCheckMs)) {
        m_lengthCheckedAt.start();
        if (const int told = queryLength(); told > ms)
            m_lengthMs = told;
    }
    if (ms > m_lengthMs)
        m_lengthMs = ms + LengthAheadMs;
    return m_lengthMs;
}

void GstEngine::lengthAtEnd()
{
    if (m_lengthExact)
        return;
    const int told = queryLength();
    if (told >= 0)
        m_lengthMs = told;
    // A length far from where playback ended was a guess or forged (a
    // Matroska duration of a million seconds over ten): the end is the length.
    const std::optional<int> end = queryPosition();
    if (end && *end > 0 && std::abs(*end - length()) > EndSlackMs)
        m_lengthMs = *end;
}

int GstEngine::position()
{
    // A position query at the end can fall hundreds of milliseconds short of the
    // duration, and after seekToEnd the pipeline stands elsewhere: the end is ours.
    if (m_atEnd)
        return length();
    const int ms = m_pipeline ? m_clock.read(m_mode == Playing) : m_heldMs;
    const int total = lengthBeyond(ms);
    // Unknown lengths (0) do not clamp; otherwise the position never passes the end.
    return total > 0 && ms > total ? total : ms;
}

void GstEngine::postNotice(NotifyValue value)
{
    QCoreApplication::postEvent(this, new NoticeEvent(m_generation, value));
}

void GstEngine::cutPendingNotice(NotifyValue value)
{
    if (m_noticePending) {
        m_noticePending = false;
        postNotice(value);
    }
}

void GstEngine::dropQueuedMessages()
{
    GstBus *bus = gst_element_get_bus(m_pipeline);
    while (GstMessage *message = gst_bus_pop(bus))
        gst_message_unref(message);
    gst_object_unref(bus);
}

bool GstEngine::runChange(std::function<GstStateChangeReturn(GstElement *)> change, bool replyEnds, bool *refused)
{
    // Left-overs of earlier changes (an async-done, an error already handled,
    // the reply of a change given up on) must not end this wait early.
    dropQueuedMessages();
    m_pendingSerial = changeInPool(m_pipeline, std::move(change));
    // A change that follows one still under way gets no more time than that one had.
    if (!m_changePending)
        m_changeDeadline.setRemainingTime(WaitBoundMs);
    m_pendingReplyEnds = replyEnds;
    return awaitChange(QDeadlineTimer(AnswerMs), replyEnds, refused);
}

bool GstEngine::awaitChange(QDeadlineTimer answer, bool replyEnds, bool *refused)
{
    ChangeEnd end = ChangeEnd::Pending;
    const QDeadlineTimer until = std::min(answer, m_changeDeadline);
    Error failure = waitForChange(m_pipeline, QFile::encodeName(m_fileName), m_pendingSerial, until, replyEnds,
                                  m_whileWaiting, &end);
    if (end == ChangeEnd::Pending && !m_changeDeadline.hasExpired()) {
        m_changePending = true;
        m_watch.start();
        return true;
    }
    m_changePending = false;
    m_watch.stop();
    if (end == ChangeEnd::Done)
        return true;
    if (end == ChangeEnd::Refused) {
        if (refused) {
            *refused = true;
            return false;
        }
        failure = {DeviceFailure, {}, {}};
    } else if (end == ChangeEnd::Pending) {
        failure = {OperationTimedOut, {}, {}};
    }
    // An error that ended the wait has its bus event posted already, and that
    // event knows which element broke: handle it now, before this command
    // answers, so that nothing waits on the broken pipeline again. (Handling
    // it may have put a new pipeline in its place: see playAnew().)
    const quint64 generation = m_generation;
    QCoreApplication::sendPostedEvents(this, BusEvent::Type);
    if (m_pipeline && m_generation == generation)
        fail(std::move(failure));
    return false;
}

void GstEngine::watchChange()
{
    if (!m_pipeline || !m_changePending) {
        m_watch.stop();
        return;
    }
    // A look at what has come, without waiting: the windows go on meanwhile.
    // A failure here posts a Failure notice, through which the user is told.
    awaitChange(QDeadlineTimer(0), m_pendingReplyEnds, nullptr);
}

bool GstEngine::pausePipeline()
{
    bool refused = false;
    return runChange([](GstElement *pipeline) { return gst_element_set_state(pipeline, GST_STATE_PAUSED); }, false,
                     &refused);
}

bool GstEngine::seekPipeline(int ms, bool orFromStart)
{
    // A flushing seek prerolls anew and ends with async-done, playing or not.
    const gint64 ns = gint64(ms) * GST_MSECOND;
    bool refused = false;
    const bool done = runChange(
        [ns](GstElement *pipeline) {
            return gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                           GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ns)
                       ? GST_STATE_CHANGE_ASYNC
                       : GST_STATE_CHANGE_FAILURE;
        },
        false, &refused);
    return refused ? orFromStart : done;
}

bool GstEngine::seekInMode(int ms, Mode after, bool orFromStart)
{
    m_mode = Seeking;
    const bool done = seekPipeline(ms, orFromStart);
    if (!m_pipeline)
        return false; // the wait failed, and with it the device
    m_mode = after;
    return done;
}

bool GstEngine::seekPipelineToStart()
{
    if (!m_pipeline)
        return seekTo(0); // let go of after a failure: the next play starts there
    if (m_mode == Playing && !pausePipeline())
        return false;
    const bool done = seekInMode(0, Stopped);
    if (done) {
        m_atEnd = false;
        m_clock.reset();
    }
    return done;
}

bool GstEngine::play(bool autoRewind)
{
    m_playingAnew = false;
    // At the start of a medium of unknown or no length, position and length are
    // both 0 too; a rewind there is pointless and fails on unseekable streams.
    if (m_mode != Playing && autoRewind && (m_atEnd || (length() > 0 && position() == length()))) {
        if (!seekPipelineToStart())
            return false;
    }
    if (!m_pipeline && !m_atEnd && !rebuild())
        return false;
    if (m_atEnd) {
        // Playing from the end to the end is done as soon as it starts.
        cutPendingNotice(Superseded);
        postNotice(Successful);
        return true;
    }
    return startPlaying();
}

bool GstEngine::startPlaying()
{
    if (m_mode != Playing) {
        m_startedAtMs = position();
        const Mode before = m_mode;
        const quint64 generation = m_generation;
        // Playing from here on for whatever the bus tells meanwhile: a sound
        // sink that fails as it starts is then played anew (failPlayback()).
        m_mode = Playing;
        m_clock.started(); // the position is measured anew from here
        // Answers at once: the sinks reach playing in their own threads.
        bool refused = false;
        if (!runChange([](GstElement *pipeline) { return gst_element_set_state(pipeline, GST_STATE_PLAYING); },
                       /*replyEnds=*/true, &refused)) {
            if (m_generation != generation)
                return m_mode == Playing; // a new pipeline took over, playing or failed
            m_mode = before;
            m_clock.reset();
            return false;
        }
    }
    cutPendingNotice(Superseded);
    m_noticePending = true;
    return true;
}

bool GstEngine::pause()
{
    if (m_mode == Paused)
        return true;
    if (m_mode != Playing || !pausePipeline())
        return false;
    m_mode = Paused;
    cutPendingNotice(Aborted);
    return true;
}

bool GstEngine::resume()
{
    m_playingAnew = false;
    if (m_mode != Paused)
        return false;
    return startPlaying();
}

bool GstEngine::stop()
{
    if (m_mode == Playing && !pausePipeline())
        return false;
    m_mode = Stopped;
    cutPendingNotice(Aborted);
    return true;
}

bool GstEngine::seekToStart()
{
    cutPendingNotice(Aborted);
    return seekPipelineToStart();
}

bool GstEngine::seekToEnd()
{
    // Seeking to the exact duration is fragile in several demuxers; the end is a
    // state of ours instead: stopped, position reported as the length.
    if (m_mode == Playing && !pausePipeline())
        return false;
    m_mode = Stopped;
    m_atEnd = true;
    cutPendingNotice(Aborted);
    return true;
}

bool GstEngine::event(QEvent *event)
{
    if (event->type() == BusEvent::Type) {
        const auto *busEvent = static_cast<BusEvent *>(event);
        // A message of a pipeline we have closed must not act on the next one.
        if (m_pipeline && busEvent->m_generation == m_generation)
            handleBusMessage(busEvent->m_message);
        return true;
    }
    if (event->type() == PictureEvent::Type) {
        if (m_pictureChanged && static_cast<PictureEvent *>(event)->m_generation == m_generation)
            m_pictureChanged();
        return true;
    }
    if (event->type() == NoticeEvent::Type) {
        const auto *notice = static_cast<NoticeEvent *>(event);
        if (m_open && notice->m_generation == m_generation)
            tell(notice->m_value);
        return true;
    }
    return QObject::event(event);
}

void GstEngine::handleBusMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        // Only playback ends the medium. Paused or stopped just before the end,
        // the sinks post end-of-stream again when they go back to playing.
        if (m_mode != Playing)
            return;
        lengthAtEnd();
        m_mode = Stopped;
        m_atEnd = true;
        changeInPool(m_pipeline, [](GstElement *pipeline) { return gst_element_set_state(pipeline, GST_STATE_PAUSED); });
        if (m_noticePending) {
            m_noticePending = false;
            tell(Successful);
        }
        return;
    case GST_MESSAGE_ERROR:
        // The stream has stopped; stand still where it broke.
        failPlayback(message);
        return;
    case GST_MESSAGE_DURATION_CHANGED: {
        // A length counted from the frames is the real one; GStreamer's is
        // an estimate that it refines as it reads on.
        const int known = m_lengthExact ? -1 : queryLength();
        if (known >= 0)
            m_lengthMs = known;
        return;
    }
    case GST_MESSAGE_CLOCK_LOST:
        // The audio sink that provided the clock went away: going through paused
        // lets the pipeline pick a new one.
        if (m_mode == Playing)
            changeInPool(m_pipeline, [](GstElement *pipeline) {
                gst_element_set_state(pipeline, GST_STATE_PAUSED);
                return gst_element_set_state(pipeline, GST_STATE_PLAYING);
            });
        return;
    default:
        return;
    }
}

// The module's entry: hands out media devices.
class GstEngineFactory : public QObject, public MediaEngineFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KavroMediaEngineFactory_iid)
    Q_INTERFACES(MediaEngineFactory)

public:
    MediaEngine *createEngine() override { return new GstEngine; }
    void startService() override { gstreamerProblem(); }
};

#include "gstengine.moc"
