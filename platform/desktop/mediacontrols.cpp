// DesktopMediaControls: registration on the session bus, the properties the desktop sees and their changes, the media keys, the sleep inhibition.
#include "platform/desktop/mediacontrols.h"

#include "platform/controls/forms.h"
#include "platform/core/guard.h"
#include "platform/desktop/identity.h"
#include "platform/desktop/mpris.h"
#include "platform/media/mplayer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaProperty>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString ObjectPath = u"/org/mpris/MediaPlayer2"_s;
// The track id of no track, as MPRIS names it.
const QString NoTrack = u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s;

// Every property an adaptor exports, by name, as the desktop reads them; all
// but Position, which is read live and, as MPRIS has it, never announced.
QVariantMap propertiesOf(const QDBusAbstractAdaptor *adaptor)
{
    QVariantMap values;
    const QMetaObject *meta = adaptor->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstrcmp(property.name(), "Position") != 0)
            values.insert(QString::fromLatin1(property.name()), property.read(adaptor));
    }
    return values;
}

} // namespace

DesktopMediaControls::DesktopMediaControls(TForm *window, std::function<TMediaPlayer *()> player, Commands commands)
    : QObject(window), m_window(window), m_player(std::move(player)), m_commands(std::move(commands))
{
    // After the paint has reached the screen, not inside it.
    connect(window, &TForm::firstPainted, this, [this] { QTimer::singleShot(0, this, &DesktopMediaControls::start); },
            Qt::SingleShotConnection);
}

DesktopMediaControls::~DesktopMediaControls()
{
    qApp->removeEventFilter(this);
}

void DesktopMediaControls::start()
{
    if (TMediaPlayer *player = m_player())
        m_device = player->device();
    if (m_device) {
        connect(m_device, &MediaDevice::changed, this, &DesktopMediaControls::deviceChanged);
        connect(m_device, &MediaDevice::jumped, this, [this](int ms) { Q_EMIT seeked(qint64(ms) * 1000); });
    }
    qApp->installEventFilter(this);
    // The end of the program gives up the inhibition before the bus goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_inhibitor.releaseNow(); });
    registerOnBus();
}

void DesktopMediaControls::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // A note, not an error: "kavro:" lines are the error box's.
        std::fputs("The desktop's media controls are off: there is no session bus\n", stderr);
        return;
    }
    auto *busObject = new QObject(this);
    const QDBusAbstractAdaptor *adaptors[] = {new MprisRootAdaptor(busObject, this),
                                              new MprisPlayerAdaptor(busObject, this)};
    new DBusPropertiesAdaptor(busObject);
    if (!bus.registerObject(ObjectPath, busObject, QDBusConnection::ExportAdaptors)) {
        std::fputs("The desktop's media controls are off: their object could not be registered\n", stderr);
        return;
    }
    // The name comes from the application's own; a second instance takes a name of its own.
    const QString busName = DesktopIdentity::mprisBusName();
    const QString ownName = busName + u".instance"_s + QString::number(QCoreApplication::applicationPid());
    if (!bus.registerService(busName) && !bus.registerService(ownName))
        std::fputs("The desktop's media controls are off: no bus name could be owned\n", stderr);
    for (const QDBusAbstractAdaptor *adaptor : adaptors)
        m_told.append({adaptor, propertiesOf(adaptor)});
}

void DesktopMediaControls::deviceChanged()
{
    // A medium newly open is a new track, even the same file again.
    const bool open = m_device && m_device->isOpen();
    if (open && !m_wasOpen)
        ++m_track;
    m_wasOpen = open;
    refresh();
}

void DesktopMediaControls::refresh()
{
    if (!playing())
        m_inhibitor.setWant(SleepInhibitor::Nothing);
    else
        m_inhibitor.setWant(m_device->hasVideo() ? SleepInhibitor::NoSuspendNoIdle : SleepInhibitor::NoSuspend);
    for (Told &told : m_told) {
        QVariantMap now = propertiesOf(told.adaptor);
        QVariantMap changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (told.values.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        told.values = std::move(now);
        if (changed.isEmpty())
            continue;
        QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, u"org.freedesktop.DBus.Properties"_s,
                                                         u"PropertiesChanged"_s);
        signal << dbusInterfaceOf(told.adaptor) << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
}

QString DesktopMediaControls::playbackStatus() const
{
    switch (m_device ? m_device->mode() : MediaDevice::NotReady) {
    case MediaDevice::Playing:
        return u"Playing"_s;
    case MediaDevice::Paused:
        return u"Paused"_s;
    default:
        return u"Stopped"_s;
    }
}

QString DesktopMediaControls::trackId() const
{
    return m_device && m_device->isOpen() ? DesktopIdentity::trackPathPrefix() + QString::number(m_track) : NoTrack;
}

QVariantMap DesktopMediaControls::metadata() const
{
    QVariantMap data{{u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(trackId()))}};
    if (!m_device || !m_device->isOpen())
        return data;
    const QString file = m_device->fileName();
    if (const int length = m_device->length(); length > 0)
        data.insert(u"mpris:length"_s, qlonglong(length) * 1000);
    data.insert(u"xesam:url"_s, QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded()));
    const QString title = m_device->title();
    data.insert(u"xesam:title"_s, title.isEmpty() ? QFileInfo(file).fileName() : title);
    return data;
}

qint64 DesktopMediaControls::positionUs() const
{
    return m_device ? qint64(m_device->position()) * 1000 : 0;
}

double DesktopMediaControls::volume() const
{
    return m_device ? m_device->volume() : 1.0;
}

void DesktopMediaControls::setVolume(double volume)
{
    if (m_device)
        m_device->setVolume(volume);
}

bool DesktopMediaControls::canOperate() const
{
    return m_device && m_device->isOpen() && m_commands.gateOpen && m_commands.gateOpen();
}

void DesktopMediaControls::later(std::function<void()> command)
{
    // The call's reply goes out first; the command then runs on the event loop,
    // where whatever box it shows cannot hold the caller.
    QTimer::singleShot(0, this, [command = std::move(command)] {
        if (command)
            HandlerGuard::run(command);
    });
}

bool DesktopMediaControls::playing() const
{
    return m_device && m_device->mode() == MediaDevice::Playing;
}

void DesktopMediaControls::play()
{
    // Not playing: the window's play command, gate and all (after a refused
    // open it tells that no device is open). Playing: nothing to do.
    later([this] {
        if (!playing())
            m_commands.play();
    });
}

void DesktopMediaControls::pause()
{
    // Only playback is paused: the window's pause command would resume a
    // paused file, and stopped there is nothing to pause.
    later([this] {
        if (playing())
            m_commands.pause();
    });
}

void DesktopMediaControls::playPause()
{
    later([this] {
        if (playing())
            m_commands.pause();
        else
            m_commands.play();
    });
}

void DesktopMediaControls::seekBy(qint64 offsetUs)
{
    later([this, offsetUs] {
        if (!canOperate())
            return;
        const qint64 target = qint64(m_device->position()) + offsetUs / 1000;
        // Past the end would mean the next track, and there is none.
        if (target > m_device->length())
            return;
        m_device->seekTo(int(qMax<qint64>(target, 0)));
    });
}

void DesktopMediaControls::setPosition(const QString &track, qint64 positionUs)
{
    later([this, track, positionUs] {
        // A position for another track, or outside this one, is ignored.
        if (!canOperate() || track != trackId() || positionUs < 0 || positionUs > qint64(m_device->length()) * 1000)
            return;
        m_device->seekTo(int(positionUs / 1000));
    });
}

void DesktopMediaControls::raise()
{
    later([this] {
        QWidget *window = m_window->widget();
        if (!window)
            return;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });
}

bool DesktopMediaControls::canSetFullscreen() const
{
    return m_device && m_device->showsVideo();
}

bool DesktopMediaControls::fullscreen() const
{
    return m_device && m_device->isVideoFullScreen();
}

void DesktopMediaControls::setFullscreen(bool on)
{
    later([this, on] {
        if (m_device)
            m_device->setVideoFullScreen(on);
    });
}

void DesktopMediaControls::quit()
{
    // As the window's own exit command: the main window closes.
    later([this] { m_window->Close(); });
}

bool DesktopMediaControls::eventFilter(QObject *watched, QEvent *event)
{
    // The media keys reach whichever window of the program has the keyboard.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    // X keyboards send one "play" key for play and pause alike, as the
    // desktop treats it: it toggles.
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        playPause();
        return true;
    // A keyboard with a pause key of its own (and a play key beside it)
    // means it: pause pauses only.
    case Qt::Key_MediaPause:
        pause();
        return true;
    case Qt::Key_MediaStop:
        stop();
        return true;
    default:
        return false;
    }
}
