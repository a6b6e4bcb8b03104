// SleepInhibitor: asks the desktop not to suspend (and, for pictures, not to blank the screen) while media plays.
#pragma once

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>

class QDBusConnection;
class QDBusMessage;
class QDBusPendingCall;

// Through the XDG desktop portal's Inhibit on the session bus where there is
// one, else through logind's Inhibit on the system bus; where neither answers,
// nothing happens. Every call is asynchronous, so a slow or absent service
// never holds the program; only the release at exit waits, for a bounded time.
class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    explicit SleepInhibitor(QObject *parent = nullptr);
    ~SleepInhibitor() override;

    // What is wanted now: nothing, no suspend, or no suspend and no idling
    // (the screen stays on). A change replaces the inhibition held.
    enum Want { Nothing, NoSuspend, NoSuspendNoIdle };
    void setWant(Want want);

    // Gives up any inhibition held and waits (at most a moment) until the
    // service has it: the program is about to end.
    void releaseNow();

private:
    enum class Route { Unknown, Portal, Logind, None };

    // Brings what is held in line with what is wanted.
    void settle();
    void requestFromPortal();
    void requestFromLogind();
    void releaseHeld(bool wait);
    // Sends `call` for what is wanted now; `answered` gets its reply.
    void ask(QDBusConnection &bus, const QDBusMessage &call,
             void (SleepInhibitor::*answered)(const QDBusPendingCall &, Want));
    void portalAnswered(const QDBusPendingCall &call, Want asked);
    void logindAnswered(const QDBusPendingCall &call, Want asked);

    Want m_want = Nothing;
    // What is held (or asked for and not yet answered) and through which route.
    Want m_held = Nothing;
    bool m_pending = false;
    Route m_route = Route::Unknown;
    QDBusObjectPath m_portalRequest;
    QDBusUnixFileDescriptor m_logindLock;
};
