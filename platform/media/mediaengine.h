// The interface between MediaDevice and the media module, which holds all of GStreamer and is loaded at the first open.
#pragma once

#include "platform/media/mediatypes.h"

#include <QImage>
#include <QtPlugin>
#include <functional>

// How many pictures the playback service handed over since the medium was
// opened or made anew, and how many of them a newer one replaced before the
// program drew them, from the first one drawn on.
struct PictureCounts
{
    quint64 delivered = 0;
    quint64 skipped = 0;
};

// One media device, as MediaDevice describes its operations. The engine raises
// nothing: open() returns what went wrong, refusals return false, and the
// program composes the texts and raises the errors. Everything but open(),
// close() and isOpen() is asked only while a medium is open; MediaDevice
// answers for a closed device itself.
class MediaEngine
{
public:
    virtual ~MediaEngine() = default;
    // Called on the UI thread when an operation that asked for a notice ends.
    virtual void setNotify(std::function<void(Media::NotifyValue)> notify) = 0;
    // Called on the UI thread at least every WaitSliceMs while a blocking call
    // waits for the playback service, so that the program's windows stay painted.
    virtual void setWhileWaiting(std::function<void()> whileWaiting) = 0;
    // NoError when the medium is open; otherwise nothing is open.
    virtual Media::Error open(const QString &fileName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual QString fileName() const = 0;
    // The length and the position are read from the playback service, and a
    // reading moves what later ones return: the length once known is kept
    // (until the medium says it changed), and while playing the position
    // never goes back behind an earlier reading.
    virtual int length() = 0;
    virtual int position() = 0;
    virtual Media::Mode mode() const = 0;
    virtual bool play(bool autoRewind) = 0;
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual bool stop() = 0;
    virtual bool seekToStart() = 0;
    virtual bool seekToEnd() = 0;
    // Moves to `ms` (blocking); playing, playback goes on from there.
    virtual bool seekTo(int ms) = 0;
    // The medium's own title (its title tag); empty when it has none.
    virtual QString title() const = 0;
    // Whether the medium has pictures.
    virtual bool hasVideo() const = 0;
    // The playback stream's own volume, 0 to 1; kept from one open to the next.
    virtual void setVolume(double volume) = 0;
    // The sound output by the name of the service's element that makes it
    // ("fakesink" plays in silence at the pace of the clock); empty for the
    // automatic choice, the default. Kept from one open to the next; it takes
    // effect at the next open. A name the service does not know fails that
    // open with OutputUnavailable.
    virtual void setAudioSink(const QByteArray &factory) = 0;
    // The failure that stopped playback (a lost sound output, a damaged
    // stretch of the file, a command's wait that ran out), once: the next ask
    // gets NoError. The device stays open, stopped where playback stood; the
    // next play starts the stream anew there. A video window the user closed
    // stops playback the same way but is no failure.
    virtual Media::Error takeFailure() = 0;

    // Whether the medium's pictures are shown. Set before open: with it, each
    // picture, as it is due on the playback clock (and the picture at the
    // position after an open or a move), is kept for drawPicture() and
    // `changed` is called on the UI thread, once for any number of pictures
    // that came until the latest was drawn. Without it, pictures go nowhere.
    // The last one stays until the medium closes.
    virtual void setPictureChanged(std::function<void()> changed) = 0;
    // The size the latest picture is meant to be seen at, in pixels (its own,
    // widened or narrowed where its pixels are not square); empty before the first.
    virtual QSize pictureSize() const = 0;
    // Draws the latest picture into `rect` of `target`, scaled to fill it,
    // converting it from the decoder's format straight into the image (the
    // window's own buffer, when painting): a number that goes up with each
    // new picture, or 0 when there is none or the image's format is not
    // 32-bit RGB.
    virtual quint64 drawPicture(QImage &target, const QRect &rect) = 0;
    // The pictures handed over and replaced unseen since the open, as the
    // video benchmark's marks print them.
    virtual PictureCounts pictureCounts() const = 0;
};

class MediaEngineFactory
{
public:
    virtual ~MediaEngineFactory() = default;
    virtual MediaEngine *createEngine() = 0;
    // Starts the playback service and has it check its plug-ins (which
    // rebuilds its registry after they changed): safe on any thread, done
    // once; createEngine()'s engines then open without that wait.
    virtual void startService() = 0;
};

// The number goes up whenever the interface changes, so that a module of
// another build is refused instead of being called the wrong way.
#define KavroMediaEngineFactory_iid "example.kavro.MediaEngineFactory/8"
Q_DECLARE_INTERFACE(MediaEngineFactory, KavroMediaEngineFactory_iid)
