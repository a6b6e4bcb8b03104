// SleepInhibitor: the portal's Inhibit request and its closing, logind's inhibitor lock as the fallback.
#include "platform/desktop/sleepinhibitor.h"

#include "platform/desktop/identity.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString PortalService = u"org.freedesktop.portal.Desktop"_s;
const QString PortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString PortalInhibit = u"org.freedesktop.portal.Inhibit"_s;
const QString PortalRequest = u"org.freedesktop.portal.Request"_s;
const QString Reason = u"Playing media"_s;
// How long the release at exit may wait for the service.
constexpr int ReleaseWaitMs = 500;

// The portal's flags: 4 suspend, 8 idle.
uint portalFlags(SleepInhibitor::Want want)
{
    return want == SleepInhibitor::NoSuspendNoIdle ? 4u | 8u : 4u;
}

} // namespace

SleepInhibitor::SleepInhibitor(QObject *parent) : QObject(parent) {}

SleepInhibitor::~SleepInhibitor()
{
    releaseNow();
}

void SleepInhibitor::setWant(Want want)
{
    if (want == m_want)
        return;
    m_want = want;
    settle();
}

void SleepInhibitor::releaseNow()
{
    m_want = Nothing;
    releaseHeld(true);
}

void SleepInhibitor::settle()
{
    // An answer still on its way settles again when it comes.
    if (m_pending || m_held == m_want)
        return;
    if (m_held != Nothing)
        releaseHeld(false);
    if (m_want == Nothing)
        return;
    switch (m_route) {
    case Route::Unknown:
    case Route::Portal:
        requestFromPortal();
        return;
    case Route::Logind:
        requestFromLogind();
        return;
    case Route::None:
        return;
    }
}

void SleepInhibitor::requestFromPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        requestFromLogind();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInhibit, u"Inhibit"_s);
    call << QString() << portalFlags(m_want) << QVariantMap{{u"reason"_s, Reason}};
    ask(bus, call, &SleepInhibitor::portalAnswered);
}

void SleepInhibitor::ask(QDBusConnection &bus, const QDBusMessage &call,
                         void (SleepInhibitor::*answered)(const QDBusPendingCall &, Want))
{
    // Held from now on as far as settle() goes; the answer says for sure.
    const Want asked = m_want;
    m_held = asked;
    m_pending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, asked, answered](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending = false;
        (this->*answered)(*w, asked);
    });
}

void SleepInhibitor::portalAnswered(const QDBusPendingCall &call, Want asked)
{
    const QDBusPendingReply<QDBusObjectPath> reply = call;
    if (reply.isError()) {
        m_held = Nothing;
        // No portal (or one without Inhibit): logind from now on. A portal
        // that is there but refuses is not asked again either.
        if (m_route == Route::Unknown) {
            m_route = Route::Logind;
            settle();
        }
        return;
    }
    m_route = Route::Portal;
    m_portalRequest = reply.value();
    m_held = asked;
    settle();
}

void SleepInhibitor::requestFromLogind()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        m_route = Route::None;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                                       u"org.freedesktop.login1.Manager"_s, u"Inhibit"_s);
    call << (m_want == NoSuspendNoIdle ? u"sleep:idle"_s : u"sleep"_s) << DesktopIdentity::inhibitorName() << Reason << u"block"_s;
    m_route = Route::Logind;
    ask(bus, call, &SleepInhibitor::logindAnswered);
}

void SleepInhibitor::logindAnswered(const QDBusPendingCall &call, Want asked)
{
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = call;
    if (reply.isError()) {
        m_held = Nothing;
        m_route = Route::None; // nobody to ask: nothing happens from now on
        return;
    }
    m_logindLock = reply.value();
    m_held = asked;
    settle();
}

void SleepInhibitor::releaseHeld(bool wait)
{
    if (!m_portalRequest.path().isEmpty()) {
        QDBusMessage close = QDBusMessage::createMethodCall(PortalService, m_portalRequest.path(), PortalRequest,
                                                            u"Close"_s);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (wait)
            bus.call(close, QDBus::Block, ReleaseWaitMs);
        else
            bus.asyncCall(close);
        m_portalRequest = QDBusObjectPath();
    }
    // logind drops the lock when its descriptor closes.
    m_logindLock = QDBusUnixFileDescriptor();
    if (!m_pending)
        m_held = Nothing;
}
