// Stand-ins for the services asked not to suspend, for tests on private buses.
// The desktop portal's Inhibit (no argument): it owns the portal's name,
// answers each Inhibit with a request object of its own, and writes one line
// to its standard output for each Inhibit ("inhibit FLAGS PATH") and for each
// Close of a request ("close PATH"). With the argument "logind": logind's
// Inhibit, answered with the write end of a pipe; it writes "who WHO" (the name
// the lock goes by) and "inhibit WHAT" for each and "release WHAT" when the
// caller closes its end.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

class Request : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit Request(const QString &path) : m_path(path) {}

public Q_SLOTS:
    void Close()
    {
        say(QStringLiteral("close ") + m_path);
        QDBusConnection::sessionBus().unregisterObject(m_path);
        deleteLater();
    }

private:
    QString m_path;
};

class InhibitPortal : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit InhibitPortal(QObject *parent) : QDBusAbstractAdaptor(parent) {}

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString &, uint flags, const QVariantMap &)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/test/r%1").arg(++m_count);
        QDBusConnection::sessionBus().registerObject(path, new Request(path), QDBusConnection::ExportAllSlots);
        say(QStringLiteral("inhibit %1 %2").arg(flags).arg(path));
        return QDBusObjectPath(path);
    }

private:
    int m_count = 0;
};

class LogindManager : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit LogindManager(QObject *parent) : QDBusAbstractAdaptor(parent) {}

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &, const QString &)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        // The caller holds the only write end: its closing ends our reads.
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        auto *notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier, what, fd = ends[0]] {
            char byte;
            if (::read(fd, &byte, 1) > 0)
                return;
            say(QStringLiteral("release ") + what);
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
        });
        say(QStringLiteral("who ") + who);
        say(QStringLiteral("inhibit ") + what);
        return lock;
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool logind = app.arguments().value(1) == QStringLiteral("logind");
    QObject root;
    if (logind)
        new LogindManager(&root);
    else
        new InhibitPortal(&root);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = logind ? QStringLiteral("/org/freedesktop/login1") : QStringLiteral("/org/freedesktop/portal/desktop");
    const QString name = logind ? QStringLiteral("org.freedesktop.login1") : QStringLiteral("org.freedesktop.portal.Desktop");
    if (!bus.registerObject(path, &root) || !bus.registerService(name)) {
        say(QStringLiteral("failed"));
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fakeportal.moc"
