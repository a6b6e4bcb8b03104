// DesktopMediaControls: the player as the desktop reaches it without its window: MPRIS 2 on the session bus, the keyboard's media keys, no sleep while playing.
#pragma once

#include "platform/desktop/sleepinhibitor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class MediaDevice;
class QDBusAbstractAdaptor;
class TForm;
class TMediaPlayer;

class DesktopMediaControls : public QObject
{
    Q_OBJECT

public:
    // What the window that owns the media device lets the desktop do: its
    // own play, pause and stop commands (each passes whatever gate the window
    // keeps), and whether that gate is open.
    struct Commands
    {
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void()> stop;
        std::function<bool()> gateOpen;
    };

    // `window` owns the media player that `player` returns (the window's
    // components are made after this object, so it is asked for later). The
    // controls start once the window has first been painted, so that none of
    // it stands between start and first paint.
    DesktopMediaControls(TForm *window, std::function<TMediaPlayer *()> player, Commands commands);
    ~DesktopMediaControls() override;

    // --- what the MPRIS adaptors read and do ------------------------------------
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 positionUs() const;
    double volume() const;
    void setVolume(double volume);
    bool canOperate() const;
    // Runs a command after the D-Bus call has been answered, as any other
    // input's handler: an error it raises ends in the error box.
    void later(std::function<void()> command);
    // What the desktop asks for, as MPRIS means it: play and pause each act
    // only where they change something (the window's pause command toggles,
    // and the desktop sends Pause to every player when the screen locks or a
    // headset goes), play-pause toggles. Each decides by the device's mode
    // when it runs, not when it was asked.
    void play();
    void pause();
    void playPause();
    void stop() { later(m_commands.stop); }
    void seekBy(qint64 offsetUs);
    void setPosition(const QString &trackId, qint64 positionUs);
    void raise();
    void quit();
    bool canSetFullscreen() const;
    bool fullscreen() const;
    void setFullscreen(bool on);

Q_SIGNALS:
    // The position jumped (MPRIS Seeked), in microseconds.
    void seeked(qint64 positionUs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void registerOnBus();
    // Compares every property with what was last told and sends
    // PropertiesChanged for those that differ; updates the sleep inhibition.
    void refresh();
    void deviceChanged();
    bool playing() const;
    QString trackId() const;

    TForm *m_window;
    std::function<TMediaPlayer *()> m_player;
    Commands m_commands;
    QPointer<MediaDevice> m_device;
    // Goes up with every medium opened: the track id changes with it.
    quint64 m_track = 0;
    bool m_wasOpen = false;
    // Each adaptor on the bus, with what PropertiesChanged last told of it;
    // empty while nothing is on the bus.
    struct Told
    {
        const QDBusAbstractAdaptor *adaptor;
        QVariantMap values;
    };
    QList<Told> m_told;
    SleepInhibitor m_inhibitor;
};
