// TMediaPlayer: device operations and automatic enabling of the buttons.
#include "platform/media/mplayer.h"

#include "platform/core/guard.h"
#include "platform/core/exceptions.h"

using namespace Qt::StringLiterals;

TMediaPlayer::TMediaPlayer(TComponent *owner)
    : TWinControl(owner), m_device(new MediaDevice(this)), m_bar(new MediaPlayerBar(this))
{
    setWidget(m_bar);
    setTabStop(true);
    // A video's window belongs to the window that holds this component.
    m_device->setVideoOwner([this] { return widget()->window(); });
    connect(m_device, &MediaDevice::notify, this, [this](MediaDevice::NotifyValue value) {
        HandlerGuard::run([&] { deviceNotified(value); });
    });
}

TMediaPlayer::~TMediaPlayer()
{
    // Destroying the component closes the device.
    m_device->close();
}

void TMediaPlayer::setVisibleButtons(TButtonSet set)
{
    m_visibleButtons = set;
    m_bar->update();
}

void TMediaPlayer::setEnabledButtons(TButtonSet set)
{
    m_enabledButtons = set;
    m_bar->update();
}

void TMediaPlayer::setColoredButtons(TButtonSet set)
{
    m_coloredButtons = set;
    m_bar->update();
}

void TMediaPlayer::requireOpen() const
{
    if (!m_device->isOpen())
        throw EMCIDeviceError(MediaDevice::errorText(MediaDevice::DeviceNotOpen));
}

void TMediaPlayer::autoEnable(AutoEnableEvent event)
{
    // The buttons the bar enables by itself after each event: those in
    // `decided` are set, on when in `on` (Play only while the device can
    // play); the others keep their state.
    struct Row
    {
        AutoEnableEvent event;
        TButtonSet decided;
        TButtonSet on;
    };
    static constexpr TButtonSet transport = btPlay | btPause | btStop;
    static constexpr Row table[] = {
        {AutoEnableEvent::Opened, transport | btNext | btPrev, btPlay | btNext | btPrev},
        {AutoEnableEvent::Playing, transport, btPause | btStop},
        {AutoEnableEvent::PauseToggled, btPlay, btPlay},
        {AutoEnableEvent::Stopped, transport, btPlay},
    };
    if (!m_autoEnable)
        return;
    for (const Row &row : table) {
        if (row.event != event)
            continue;
        TButtonSet on = row.on;
        if (on.testFlag(btPlay) && !m_device->canPlay())
            on.setFlag(btPlay, false);
        m_autoEnabled = (m_autoEnabled & ~row.decided) | (on & row.decided);
        m_bar->update();
        return;
    }
}

void TMediaPlayer::Open()
{
    m_device->close();
    m_device->open(m_fileName);
    autoEnable(AutoEnableEvent::Opened);
    if (m_device->mode() == MediaDevice::Playing)
        autoEnable(AutoEnableEvent::Playing);
}

void TMediaPlayer::Close()
{
    m_device->close();
}

// The device raises "No MCI device open" itself for the operations that need
// a device; only the queries that answer without one are checked here.

int TMediaPlayer::Length() const
{
    return m_device->length();
}

int TMediaPlayer::Position() const
{
    return m_device->position();
}

TMediaPlayer::TMPModes TMediaPlayer::Mode() const
{
    requireOpen();
    return m_device->mode();
}

void TMediaPlayer::Play()
{
    m_device->play(m_autoRewind);
}

bool TMediaPlayer::togglePause()
{
    switch (m_device->mode()) {
    case MediaDevice::Playing:
        return m_device->pause();
    case MediaDevice::Paused:
        return m_device->resume() || m_device->play(m_autoRewind);
    default:
        return true;
    }
}

void TMediaPlayer::Pause()
{
    requireOpen();
    togglePause();
}

void TMediaPlayer::Resume()
{
    if (!m_device->resume())
        m_device->play(m_autoRewind);
}

void TMediaPlayer::Stop()
{
    m_device->stop();
}

void TMediaPlayer::Next()
{
    m_device->seekToEnd();
}

void TMediaPlayer::Previous()
{
    m_device->seekToStart();
}

void TMediaPlayer::ClickButton(TMPBtnType button)
{
    // Each button acts on the device directly and then, when the device took
    // it, updates the bar's own set of enabled buttons.
    requireOpen();
    switch (button) {
    case btPlay:
        if (m_device->play(m_autoRewind))
            autoEnable(AutoEnableEvent::Playing);
        return;
    case btPause:
        if (togglePause())
            autoEnable(AutoEnableEvent::PauseToggled);
        return;
    case btStop:
        if (m_device->stop())
            autoEnable(AutoEnableEvent::Stopped);
        return;
    case btNext:
        if (m_device->seekToEnd())
            autoEnable(AutoEnableEvent::Stopped);
        return;
    case btPrev:
        if (m_device->seekToStart())
            autoEnable(AutoEnableEvent::Stopped);
        return;
    default:
        return;
    }
}

void TMediaPlayer::deviceNotified(MediaDevice::NotifyValue)
{
    if (m_autoEnable && m_device->isOpen() && m_device->mode() == MediaDevice::Stopped)
        autoEnable(AutoEnableEvent::Stopped);
    // Playback that broke by itself (the sound output went away) is told here,
    // as an error of this notice's handler.
    m_device->raisePlaybackFailure();
}

void registerMediaComponents()
{
    ComponentRegistry::add<TMediaPlayer>(QStringLiteral("TMediaPlayer"));
}
