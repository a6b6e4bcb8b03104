// The MPRIS 2 adaptors: each property and method hands over to DesktopMediaControls.
#include "platform/desktop/mpris.h"

#include "platform/desktop/mediacontrols.h"

#include <QCoreApplication>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

MprisRootAdaptor::MprisRootAdaptor(QObject *object, DesktopMediaControls *controls)
    : QDBusAbstractAdaptor(object), m_controls(controls)
{
}

QString MprisRootAdaptor::Identity() const
{
    return QCoreApplication::applicationName();
}

QString MprisRootAdaptor::DesktopEntry() const
{
    return QGuiApplication::desktopFileName();
}

bool MprisRootAdaptor::CanSetFullscreen() const { return m_controls->canSetFullscreen(); }
bool MprisRootAdaptor::Fullscreen() const { return m_controls->fullscreen(); }
void MprisRootAdaptor::setFullscreen(bool on) { m_controls->setFullscreen(on); }

void MprisRootAdaptor::Raise()
{
    m_controls->raise();
}

void MprisRootAdaptor::Quit()
{
    m_controls->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *object, DesktopMediaControls *controls)
    : QDBusAbstractAdaptor(object), m_controls(controls)
{
    connect(controls, &DesktopMediaControls::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return m_controls->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return m_controls->metadata(); }
double MprisPlayerAdaptor::Volume() const { return m_controls->volume(); }
void MprisPlayerAdaptor::setVolume(double volume) { m_controls->setVolume(volume); }
qlonglong MprisPlayerAdaptor::Position() const { return m_controls->positionUs(); }
bool MprisPlayerAdaptor::CanPlay() const { return m_controls->canOperate(); }
bool MprisPlayerAdaptor::CanPause() const { return m_controls->canOperate(); }
bool MprisPlayerAdaptor::CanSeek() const { return m_controls->canOperate(); }

void MprisPlayerAdaptor::Pause() { m_controls->pause(); }
void MprisPlayerAdaptor::PlayPause() { m_controls->playPause(); }
void MprisPlayerAdaptor::Stop() { m_controls->stop(); }
void MprisPlayerAdaptor::Play() { m_controls->play(); }
void MprisPlayerAdaptor::Seek(qlonglong offset) { m_controls->seekBy(offset); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    m_controls->setPosition(trackId.path(), position);
}
