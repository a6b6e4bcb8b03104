// The MPRIS 2 interfaces (org.mpris.MediaPlayer2 and its Player) as QtDBus adaptors over DesktopMediaControls, and the properties interface that answers for them.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class DesktopMediaControls;
class QDBusMessage;

// The D-Bus interface an adaptor stands for.
QString dbusInterfaceOf(const QDBusAbstractAdaptor *adaptor);

// org.freedesktop.DBus.Properties for the other adaptors of the same object.
// QtDBus's own answers a write whose value does not convert to the property's
// type with "Internal error", and a write it converts (a text "0.5" for a
// double) it takes. QtDBus hands a call to the adaptor of the call's interface
// before it handles the properties itself, so this adaptor takes Get, GetAll
// and Set: a value of any type but the property's own is refused with
// org.freedesktop.DBus.Error.InvalidArgs, as D-Bus has it.
class DBusPropertiesAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // QtDBus lists this interface in every object's introspection (with its
    // PropertiesChanged signal); a second listing of it is kept out.
    Q_CLASSINFO("D-Bus Introspection", "  <!-- org.freedesktop.DBus.Properties: as listed below -->\n")

public:
    explicit DBusPropertiesAdaptor(QObject *object);

public Q_SLOTS:
    QDBusVariant Get(const QString &interface, const QString &name, const QDBusMessage &message);
    QVariantMap GetAll(const QString &interface, const QDBusMessage &message);
    void Set(const QString &interface, const QString &name, const QDBusVariant &value, const QDBusMessage &message);

private:
    // The adaptors that `interface` names: one, or every one when it is
    // empty. Nothing, with the call refused, when the object has no such
    // interface.
    std::optional<QList<QDBusAbstractAdaptor *>> adaptorsFor(const QString &interface,
                                                             const QDBusMessage &message) const;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen WRITE setFullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    MprisRootAdaptor(QObject *object, DesktopMediaControls *controls);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    // While a video's window is on the screen, the desktop may put it in
    // and out of full screen.
    bool CanSetFullscreen() const;
    bool Fullscreen() const;
    void setFullscreen(bool on);
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    // Files are opened through the open dialog only.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    DesktopMediaControls *m_controls;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    MprisPlayerAdaptor(QObject *object, DesktopMediaControls *controls);

    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    void setRate(double) {} // one rate only
    QVariantMap Metadata() const;
    double Volume() const;
    void setVolume(double volume);
    qlonglong Position() const;
    bool CanGoNext() const { return false; }
    bool CanGoPrevious() const { return false; }
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

public Q_SLOTS:
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    void OpenUri(const QString &) {} // no URIs: see SupportedUriSchemes

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    DesktopMediaControls *m_controls;
};
