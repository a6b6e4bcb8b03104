// The MPRIS 2 adaptors: each property and method hands over to DesktopMediaControls; the properties interface reads and writes them.
#include "platform/desktop/mpris.h"

#include "platform/desktop/mediacontrols.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QMetaProperty>

#include <optional>

using namespace Qt::StringLiterals;

// Looks up the adaptor's "D-Bus Interface" class info by name and returns its text, for example
// "org.mpris.MediaPlayer2.Player" for the player adaptor; the Properties calls here and the
// PropertiesChanged signals both match interfaces by this string.
QString dbusInterfaceOf(const QDBusAbstractAdaptor *adaptor)
{
    const QMetaObject *meta = adaptor->metaObject();
    return QString::fromLatin1(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value());
}

namespace {

// The call is answered with an error instead of the slot's return value.
void refuse(const QDBusMessage &message, QDBusError::ErrorType type, const QString &text)
{
    // A delayed reply stops QtDBus from also sending the slot's own return value, so the caller
    // gets only this error reply and not a second, empty answer.
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(type, text));
}

// The property an adaptor exports by `name`; not QObject's own objectName.
std::optional<QMetaProperty> exported(const QDBusAbstractAdaptor *adaptor, const QString &name)
{
    const QMetaObject *meta = adaptor->metaObject();
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    // Indices below the base adaptor's property count belong to QObject (objectName), so a caller
    // cannot read or write those. A name not found gives -1, which is also below the count, so
    // unknown names give nothing here too.
    if (index < QDBusAbstractAdaptor::staticMetaObject.propertyCount())
        return std::nullopt;
    return meta->property(index);
}

} // namespace

DBusPropertiesAdaptor::DBusPropertiesAdaptor(QObject *object) : QDBusAbstractAdaptor(object) {}

// Errors are worded as QtDBus words them.

std::optional<QList<QDBusAbstractAdaptor *>> DBusPropertiesAdaptor::adaptorsFor(const QString &interface,
                                                                               const QDBusMessage &message) const
{
    QList<QDBusAbstractAdaptor *> found;
    // Only the direct children of the object on the bus are searched, and this adaptor is skipped,
    // so its own interface never answers for properties.
    for (QDBusAbstractAdaptor *adaptor : parent()->findChildren<QDBusAbstractAdaptor *>(Qt::FindDirectChildrenOnly))
        if (adaptor != this && (interface.isEmpty() || dbusInterfaceOf(adaptor) == interface))
            found.append(adaptor);
    // An empty interface that matches no adaptor is not an error: Get and Set then report an
    // unknown property, and GetAll returns an empty map.
    if (found.isEmpty() && !interface.isEmpty()) {
        refuse(message, QDBusError::UnknownInterface,
               u"Interface %1 was not found in object %2"_s.arg(interface, message.path()));
        return std::nullopt;
    }
    return found;
}

QDBusVariant DBusPropertiesAdaptor::Get(const QString &interface, const QString &name, const QDBusMessage &message)
{
    const auto adaptors = adaptorsFor(interface, message);
    if (!adaptors)
        return {};
    // With an empty interface, the first adaptor that exports the name answers.
    for (QDBusAbstractAdaptor *adaptor : *adaptors)
        if (const auto property = exported(adaptor, name); property && property->isReadable())
            return QDBusVariant(property->read(adaptor));
    refuse(message, QDBusError::UnknownProperty, u"Property %1 was not found in object %2"_s.arg(name, message.path()));
    return {};
}

QVariantMap DBusPropertiesAdaptor::GetAll(const QString &interface, const QDBusMessage &message)
{
    const auto adaptors = adaptorsFor(interface, message);
    if (!adaptors)
        return {};
    QVariantMap values;
    for (const QDBusAbstractAdaptor *adaptor : *adaptors) {
        const QMetaObject *meta = adaptor->metaObject();
        // Starts past QObject's properties, as exported() does; unlike the PropertiesChanged
        // comparison, Position is included because it is read live.
        for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            if (const QMetaProperty property = meta->property(i); property.isReadable())
                values.insert(QString::fromLatin1(property.name()), property.read(adaptor));
    }
    return values;
}

void DBusPropertiesAdaptor::Set(const QString &interface, const QString &name, const QDBusVariant &value,
                                const QDBusMessage &message)
{
    const auto adaptors = adaptorsFor(interface, message);
    if (!adaptors)
        return;
    for (QDBusAbstractAdaptor *adaptor : *adaptors) {
        const auto property = exported(adaptor, name);
        if (!property)
            continue;
        // A property found but without a setter, such as PlaybackStatus, is refused without
        // looking at the other adaptors.
        if (!property->isWritable()) {
            refuse(message, QDBusError::PropertyReadOnly, u"Property %1 is read-only"_s.arg(name));
            return;
        }
        // The value as it came: QtDBus gives the basic types as their own
        // types and anything else as a QDBusArgument, and nothing converts.
        const QVariant given = value.variant();
        // The type must match exactly, so Volume sent as the integer 1 is refused rather than
        // converted to 1.0. A write the property rejects gets the same error, and typeToSignature
        // names the expected type ("d" for a double).
        if (given.metaType() != property->metaType() || !property->write(adaptor, given)) {
            const QString type = QString::fromLatin1(QDBusMetaType::typeToSignature(property->metaType()));
            refuse(message, QDBusError::InvalidArgs, u"Property %1 takes a value of type \"%2\""_s.arg(name, type));
        }
        // Stops at the first adaptor that has the property, whether the write succeeded or was
        // refused.
        return;
    }
    refuse(message, QDBusError::UnknownProperty, u"Property %1 was not found in object %2"_s.arg(name, message.path()));
}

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
// The change itself waits for the event loop through DesktopMediaControls::later, so the reply
// goes out first.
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
    // Forwards the controls' jump notice (already in microseconds) as the exported MPRIS Seeked
    // signal.
    connect(controls, &DesktopMediaControls::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return m_controls->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return m_controls->metadata(); }
double MprisPlayerAdaptor::Volume() const { return m_controls->volume(); }
void MprisPlayerAdaptor::setVolume(double volume) { m_controls->setVolume(volume); }
qlonglong MprisPlayerAdaptor::Position() const { return m_controls->positionUs(); }
// CanPlay, CanPause and CanSeek all report one condition: an open medium and the window's gate
// open.
bool MprisPlayerAdaptor::CanPlay() const { return m_controls->canOperate(); }
bool MprisPlayerAdaptor::CanPause() const { return m_controls->canOperate(); }
bool MprisPlayerAdaptor::CanSeek() const { return m_controls->canOperate(); }

void MprisPlayerAdaptor::Pause() { m_controls->pause(); }
void MprisPlayerAdaptor::PlayPause() { m_controls->playPause(); }
void MprisPlayerAdaptor::Stop() { m_controls->stop(); }
void MprisPlayerAdaptor::Play() { m_controls->play(); }
// The offset is in microseconds and may be negative; seekBy clamps to zero and ignores targets
// past the end.
void MprisPlayerAdaptor::Seek(qlonglong offset) { m_controls->seekBy(offset); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    // Only the path is passed on; setPosition ignores it unless it equals the current track id, so
    // a request for an earlier track does nothing.
    m_controls->setPosition(trackId.path(), position);
}
