// A private PulseAudio sound server for a test: one null sink, reached through
// a socket in a temporary folder, started and killed by the test.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

class SoundServer
{
public:
    SoundServer() : m_socket(m_dir.filePath(QStringLiteral("native"))) {}
    ~SoundServer() { kill(); }
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    // What a client sets to reach this server (PULSE_SERVER=...).
    QString address() const { return QStringLiteral("unix:") + m_socket; }
    QString environment() const { return QStringLiteral("PULSE_SERVER=") + address(); }

    // Starts the server and waits until it answers (at most 10 s).
    bool start()
    {
        kill();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its cookie and state go to the temporary folder, not a real home.
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                         QStringLiteral("-L"), QStringLiteral("module-null-sink"), QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_socket});
        if (!m_process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (ctl({QStringLiteral("info")}).contains(QStringLiteral("Server String")))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    // Kills the server outright, as a crash would, and waits until it is gone.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The playback streams the server has now.
    int streams() const
    {
        return int(ctl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                       .split(u'\n', Qt::SkipEmptyParts)
                       .size());
    }

    // What the server wrote, for failure messages.
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).right(2000) : QString();
    }

private:
    QString ctl(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), address());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_process;
};
