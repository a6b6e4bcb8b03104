// A stand-in for the desktop portal's Inhibit, for tests on a private session
// bus: it owns the portal's name, answers each Inhibit with a request object of
// its own, and writes one line to its standard output for each Inhibit
// ("inhibit FLAGS PATH") and for each Close of a request ("close PATH").
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <cstdio>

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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QObject root;
    new InhibitPortal(&root);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &root)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        say(QStringLiteral("failed"));
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fakeportal.moc"
