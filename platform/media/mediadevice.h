// The media device: one media file opened through the loadable media engine (a plain interface, loaded at the first open), with MCI-style play, pause, seek and notices.
#pragma once

#include "platform/media/mediatypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class MediaEngine;
class VideoWindow;

// A generic media device in the manner of the classic media control interface:
// open a file by name, ask for length, position and mode, play, pause, resume,
// stop and seek. Times are milliseconds in 32-bit signed integers.
//
// Everything runs on the thread that owns the object (the UI thread). open(),
// pause(), stop() and the seeks block it, each for at most WaitBoundMs; play()
// and resume() return at once and report the end of playback later through
// notify(), delivered as a posted event, so nested event loops (modal dialogs,
// message boxes) receive it too.
//
// Failures raise EMCIDeviceError; refusals of play, pause, resume and the seeks
// return false instead, so the caller may ignore them. When playback breaks
// (the sound output goes away, the file turns out damaged further on), the
// device stops where it stood, stays open and sends a Failure notice; the next
// play starts the stream anew from there. A sound output that goes away while
// the device stands paused or stopped breaks nothing: the play that finds it
// gone starts the stream anew at once, or, while there is still none, fails
// with OutputUnavailable through a Failure notice.
class MediaDevice : public QObject
{
    Q_OBJECT

public:
    // The device's values are those of mediatypes.h, spelled as members too
    // (MediaDevice::Playing, MediaDevice::NotMediaFile, ...).
    using Mode = Media::Mode;
    using NotifyValue = Media::NotifyValue;
    using ErrorCode = Media::ErrorCode;
    using enum Media::Mode;
    using enum Media::NotifyValue;
    using enum Media::ErrorCode;
    // The longest any blocking call waits for the playback service (see open()).
    static constexpr int WaitBoundMs = Media::WaitBoundMs;

    explicit MediaDevice(QObject *parent = nullptr);
    ~MediaDevice() override;

    // Closes any open device, then opens fileName and blocks until the medium is
    // ready to play (stopped at its start) or has failed. On failure no device is
    // open and EMCIDeviceError carries the reason.
    void open(const QString &fileName);
    // Releases the device; late notices of it are dropped. Nothing if none is open.
    void close();

    bool isOpen() const;
    QString fileName() const;
    // The device type chosen from the file's extension at open; empty when closed.
    QString deviceType() const;
    // Length of the medium in ms; 0 while the service cannot tell it. Needs a device.
    int length() const;
    // Current position in ms; equals length() once the end is reached. Returns 0,
    // and raises nothing, when no device is open: a polling timer may keep asking.
    int position() const;
    // NotReady when no device is open.
    Mode mode() const;
    // Whether the open device can play (false when none is open).
    bool canPlay() const;

    // Starts playback from the position to the end and returns at once; with
    // autoRewind, a medium standing at its end is first rewound (blocking).
    bool play(bool autoRewind);
    // Pauses playback where it is (blocking). Refused unless playing or paused.
    bool pause();
    // Continues paused playback and returns at once. Refused unless paused.
    bool resume();
    // Stops playback where it is (blocking); the position stays.
    bool stop();
    // Moves to the start of the medium (blocking); playback stops.
    bool seekToStart();
    // Moves to the end of the medium (blocking); playback stops.
    bool seekToEnd();
    // Moves to `ms`, kept within the medium (blocking); playing, playback
    // goes on from there, otherwise the mode stays.
    bool seekTo(int ms);

    // The medium's own title (its title tag); empty when it has none or no
    // device is open.
    QString title() const;
    // Whether the open medium has pictures (false when none is open).
    bool hasVideo() const;
    // The playback stream's own volume, 0 to 1 (not the system's mixer);
    // kept from one open to the next.
    double volume() const { return m_volume; }
    void setVolume(double volume);
    // The sound output, by the name of the playback service's element for it
    // ("fakesink": silence at the pace of the clock, as tests want); empty
    // for the automatic choice. Takes effect at the next open, and is kept
    // from one open to the next.
    void setAudioSink(const QByteArray &factory);

    // The window a video's pictures show in: made when a medium with pictures
    // first plays, shown again by each later play, let go of when the medium
    // closes. `owner` gives the window it belongs to (asked when it is made).
    void setVideoOwner(std::function<QWidget *()> owner) { m_videoOwner = std::move(owner); }
    // Whether the video's window is on the screen now.
    bool showsVideo() const;
    bool isVideoFullScreen() const;
    // Puts the video's window in or out of full screen; nothing without one.
    void setVideoFullScreen(bool on);
    // The window itself, while there is one (for tests).
    VideoWindow *videoWindow() const;

    // Raises the failure that stopped playback, if one has come since the
    // last was raised: the operations above raise it themselves, and the
    // holder of the device raises it from its completion notice (a Failure
    // notice), where playback broke with no command under way.
    void raisePlaybackFailure();

    // What the device is doing with which file, for a screen reader to say, in
    // the program's language: "Playing: clip.ogg", "Paused: clip.ogg",
    // "Stopped: clip.ogg"; empty while no device is open.
    QString stateText() const;
    // The device type for a file name, from its extension.
    static QString deviceTypeFor(const QString &fileName);
    // Repaints every visible window of the program at once: what the device
    // runs while a blocking call waits for the playback service.
    static void repaintWindows();
    // Loads the media module and starts the playback service on a thread of
    // its own, once: the first open then waits only for what is left of that
    // (repainting), not for the service's start on the UI thread.
    static void prepareEngine();
    // Waits for what prepareEngine() started, if it is still under way: the
    // program's end comes after it, not while the module is being loaded
    // (its objects are given to the UI thread as it ends).
    static void finishPreparing();
    // The text for an error code in the program's language; a failure that
    // concerns a file names it when `fileName` is given.
    static QString errorText(int code, const QString &fileName = {}) { return Media::errorText(code, fileName); }

Q_SIGNALS:
    // Sent through the event loop when an operation that asked for a notice ends.
    void notify(MediaDevice::NotifyValue value);
    // Something a watcher may show has changed: open or closed, the mode,
    // the volume, the video's window shown, hidden or full screen. Sent after each operation, each open and close, and each
    // notice (before the notice itself).
    void changed();
    // The position jumped to `ms`: a seek, the move to the end, or the rewind
    // that play makes at the end of the medium.
    void jumped(int ms);

private:
    // The device in the media module, loaded and made at the first open;
    // until then the device answers as a closed one.
    MediaEngine &loadedEngine();
    // The engine of the open device; raises "No MCI device open" without one.
    MediaEngine &openEngine() const;
    // Runs an operation on the open engine, tells watchers, runs `then` with
    // its result (before a failure is raised: pictures that play in silence
    // are still shown), then raises any failure it met.
    template<typename Operation, typename Then = void (*)(bool)>
    bool operate(Operation operation, Then then = [](bool) {});
    // The same for an operation that moves the position: tells of the jump.
    template<typename Operation>
    bool jump(Operation operation);

    // Shows the video's window, making it first, when the open medium has pictures.
    void showVideo();
    // The user closed the video's window: playback stops where it is, quietly.
    void videoWindowClosed();
    void letGoOfVideoWindow();
    void printPictureCounts() const;

    std::unique_ptr<MediaEngine> m_engine;
    double m_volume = 1.0;
    QByteArray m_audioSink;
    std::function<QWidget *()> m_videoOwner;
    QPointer<VideoWindow> m_videoWindow;
};
