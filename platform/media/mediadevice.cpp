// MediaDevice: the program's side of the media device: loads the module, answers for a closed device, raises the errors.
#include "platform/media/mediadevice.h"

#include "platform/core/benchmarks.h"
#include "platform/core/exceptions.h"
#include "platform/core/guard.h"
#include "platform/core/modules.h"
#include "platform/media/mediaengine.h"
#include "platform/media/videowindow.h"

#include <QApplication>
#include <QThread>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The module reports a failure as a code and a detail; the user reads the
// code's text, naming the file where there is one, and the detail after it.
[[noreturn]] void raise(const Media::Error &error)
{
    QString text = Media::errorText(error.code, error.fileName);
    if (!error.detail.isEmpty())
        text += u": "_s + error.detail;
    throw EMCIDeviceError(text);
}

} // namespace

void MediaDevice::repaintWindows()
{
    // A blocking call keeps input from the windows, as it must, but not their
    // paint: a window the open dialog has just uncovered is drawn again now,
    // not when the wait ends. Nothing but painting runs here.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized())
            window->repaint();
}

MediaDevice::MediaDevice(QObject *parent) : QObject(parent) {}

MediaDevice::~MediaDevice()
{
    // Nobody is told: watchers may be going too.
    if (m_videoWindow)
        m_videoWindow->disconnect(this);
    delete m_videoWindow.data();
}

namespace {

// The media module, loaded once for the whole program, and why it is not
// there when it is not.
struct LoadedModule
{
    MediaEngineFactory *factory = nullptr;
    QString problem;
};

// Loads the module; its root object is given to `uiThread`.
LoadedModule loadMediaModule(QThread *uiThread)
{
    LoadedModule loaded;
    QObject *root = loadModule(u"kavro-media.so"_s, &loaded.problem);
    loaded.factory = qobject_cast<MediaEngineFactory *>(root);
    if (!loaded.factory && loaded.problem.isEmpty())
        loaded.problem = u"kavro-media.so is not a media module"_s;
    // The module's root lives on the UI thread, whichever thread loaded it.
    if (root && root->thread() != uiThread)
        root->moveToThread(uiThread);
    if (loaded.factory)
        loaded.factory->startService();
    return loaded;
}

// Set once prepareEngine() has started the load elsewhere.
std::shared_future<LoadedModule> &preparedModule()
{
    static std::shared_future<LoadedModule> module;
    return module;
}

} // namespace

void MediaDevice::prepareEngine()
{
    if (preparedModule().valid())
        return;
    try {
        preparedModule() = std::async(std::launch::async, loadMediaModule, QThread::currentThread()).share();
    } catch (const std::system_error &) {
        // No thread to spare: the first open loads the module itself.
    }
}

void MediaDevice::finishPreparing()
{
    if (preparedModule().valid())
        preparedModule().wait();
}

MediaEngine &MediaDevice::loadedEngine()
{
    if (!m_engine) {
        static const LoadedModule module = [] {
            std::shared_future<LoadedModule> prepared = preparedModule();
            if (!prepared.valid())
                return loadMediaModule(QThread::currentThread());
            // Started after the first paint: what is left of it is waited
            // for here, the windows repainted meanwhile, and first as the
            // wait begins (the open dialog has just gone from over them).
            if (prepared.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
                return prepared.get();
            do
                repaintWindows();
            while (prepared.wait_for(std::chrono::milliseconds(Media::WaitSliceMs)) != std::future_status::ready);
            return prepared.get();
        }();
        if (!module.factory)
            raise({EngineUnavailable, module.problem, {}});
        m_engine.reset(module.factory->createEngine());
        m_engine->setNotify([this](NotifyValue value) {
            Q_EMIT changed();
            Q_EMIT notify(value);
        });
        m_engine->setWhileWaiting(&repaintWindows);
        m_engine->setVolume(m_volume);
        m_engine->setAudioSink(m_audioSink);
        // Pictures are shown where there are windows to show them in.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            m_engine->setPictureChanged([this] {
                if (m_videoWindow)
                    m_videoWindow->pictureChanged();
            });
    }
    return *m_engine;
}

MediaEngine &MediaDevice::openEngine() const
{
    if (!isOpen())
        raise({DeviceNotOpen, {}, {}});
    return *m_engine;
}

// A named pipe, a socket or a device can hold an open until something writes
// to it, or for ever: such a name is refused at once, before anything waits.
static Media::ErrorCode refusedKind(const QString &fileName)
{
    struct stat info = {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return Media::NoError; // the engine says what is wrong with a missing file
    if (S_ISFIFO(info.st_mode))
        return Media::NamedPipe;
    if (S_ISSOCK(info.st_mode))
        return Media::Socket;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return Media::Device;
    return Media::NoError;
}

void MediaDevice::open(const QString &fileName)
{
    if (const Media::ErrorCode refused = refusedKind(fileName); refused != NoError) {
        close(); // as any failed open, it leaves no device open
        raise({refused, {}, fileName});
    }
    letGoOfVideoWindow();
    const Media::Error error = loadedEngine().open(fileName);
    Q_EMIT changed();
    if (error.code != NoError)
        raise(error);
}

void MediaDevice::close()
{
    letGoOfVideoWindow();
    if (m_engine && m_engine->isOpen()) {
        m_engine->close();
        Q_EMIT changed();
    }
}

bool MediaDevice::isOpen() const
{
    return m_engine && m_engine->isOpen();
}

// Until the first open there is no engine; closed or not yet opened, the
// queries answer as for no device and the operations raise "No MCI device open".

QString MediaDevice::fileName() const { return isOpen() ? m_engine->fileName() : QString(); }
QString MediaDevice::deviceType() const { return isOpen() ? deviceTypeFor(m_engine->fileName()) : QString(); }
int MediaDevice::position() const { return isOpen() ? m_engine->position() : 0; }
MediaDevice::Mode MediaDevice::mode() const { return isOpen() ? m_engine->mode() : NotReady; }
// Whatever opens can be played.
bool MediaDevice::canPlay() const { return isOpen(); }

void MediaDevice::raisePlaybackFailure()
{
    if (!m_engine)
        return;
    if (const Media::Error failure = m_engine->takeFailure(); failure.code != NoError)
        raise(failure);
}

template<typename Operation, typename Then>
bool MediaDevice::operate(Operation operation, Then then)
{
    const bool done = operation(openEngine());
    Q_EMIT changed();
    then(done);
    raisePlaybackFailure();
    return done;
}

int MediaDevice::length() const { return openEngine().length(); }
bool MediaDevice::play(bool autoRewind)
{
    // Play rewinds a medium that stands at its end: a jump to the start.
    const bool rewinds = autoRewind && isOpen() && mode() != Playing && length() > 0 && position() == length();
    return operate([=](MediaEngine &e) { return e.play(autoRewind); }, [&](bool done) {
        // To the start: by the time it is told, playback may have moved on from there.
        if (done && rewinds)
            Q_EMIT jumped(0);
        if (done)
            showVideo();
    });
}
bool MediaDevice::pause() { return operate([](MediaEngine &e) { return e.pause(); }); }
bool MediaDevice::resume()
{
    return operate([](MediaEngine &e) { return e.resume(); }, [this](bool done) {
        if (done)
            showVideo();
    });
}
bool MediaDevice::stop() { return operate([](MediaEngine &e) { return e.stop(); }); }
bool MediaDevice::seekToStart() { return jump([](MediaEngine &e) { return e.seekToStart(); }); }
bool MediaDevice::seekToEnd() { return jump([](MediaEngine &e) { return e.seekToEnd(); }); }
bool MediaDevice::seekTo(int ms) { return jump([=](MediaEngine &e) { return e.seekTo(ms); }); }

template<typename Operation>
bool MediaDevice::jump(Operation operation)
{
    const bool done = operate(operation);
    if (done)
        Q_EMIT jumped(position());
    return done;
}

QString MediaDevice::title() const { return isOpen() ? m_engine->title() : QString(); }
bool MediaDevice::hasVideo() const { return isOpen() && m_engine->hasVideo(); }

void MediaDevice::setVolume(double volume)
{
    volume = qBound(0.0, volume, 1.0);
    if (volume == m_volume)
        return;
    m_volume = volume;
    if (m_engine)
        m_engine->setVolume(volume);
    Q_EMIT changed();
}

void MediaDevice::setAudioSink(const QByteArray &factory)
{
    m_audioSink = factory;
    if (m_engine)
        m_engine->setAudioSink(factory);
}

// --- the video's window ----------------------------------------------------------

void MediaDevice::showVideo()
{
    if (!hasVideo() || mode() != Playing)
        return;
    if (!m_videoWindow) {
        m_videoWindow = new VideoWindow(m_videoOwner ? m_videoOwner() : nullptr, m_engine.get());
        m_videoWindow->setFileName(fileName());
        connect(m_videoWindow, &VideoWindow::closedByUser, this,
                [this] { HandlerGuard::run([this] { videoWindowClosed(); }); });
        connect(m_videoWindow, &VideoWindow::stateChanged, this, &MediaDevice::changed);
        if (benchMarksOn()) {
            auto *counting = new QTimer(m_videoWindow);
            connect(counting, &QTimer::timeout, this, &MediaDevice::printPictureCounts);
            counting->start(1000);
            printPictureCounts();
        }
    }
    m_videoWindow->present();
}

void MediaDevice::videoWindowClosed()
{
    // As a stop: where it is, with no message; the next play shows the window again.
    if (isOpen() && (mode() == Playing || mode() == Paused))
        stop();
}

// The video benchmark counts the pictures that came and those shown: once a
// second while the window is there (so that it can count over a time of its
// choosing), and as the window goes; only while its marks are switched on.
void MediaDevice::printPictureCounts() const
{
    if (!m_engine || !m_videoWindow)
        return;
    const PictureCounts counts = m_engine->pictureCounts();
    std::fprintf(stderr, "kavro-bench: pictures delivered %llu skipped %llu shown %llu\n", counts.delivered,
                 counts.skipped, m_videoWindow->picturesShown());
}

void MediaDevice::letGoOfVideoWindow()
{
    if (!m_videoWindow)
        return;
    if (benchMarksOn())
        printPictureCounts();
    delete m_videoWindow.data();
    Q_EMIT changed();
}

VideoWindow *MediaDevice::videoWindow() const
{
    return m_videoWindow;
}

bool MediaDevice::showsVideo() const
{
    return m_videoWindow && m_videoWindow->isVisible();
}

bool MediaDevice::isVideoFullScreen() const
{
    return showsVideo() && m_videoWindow->isFullScreen();
}

void MediaDevice::setVideoFullScreen(bool on)
{
    if (showsVideo())
        m_videoWindow->setFullScreenMode(on);
}
