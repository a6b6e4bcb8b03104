// The player as the desktop reaches it: MPRIS 2 on a private session bus,
// driven with the real clients (playerctl, gdbus), the keyboard's media keys,
// and the sleep inhibition seen by a stand-in portal. The real program under
// Xvfb; the test runs inside its own session bus (dbus-run-session).
#include "../common/media.h"
#include "../common/xtools.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFullBar = 455;
const QString kDest = u"org.mpris.MediaPlayer2.kavro"_s;
const QString kPlayer = u"org.mpris.MediaPlayer2.Player"_s;

// A command's output, exit code and how long it took.
struct Ran
{
    QString out;
    int code = -1;
    qint64 ms = 0;
};

Ran runTimed(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    return {QString::fromUtf8(p.readAllStandardOutput()).trimmed(), p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            timer.elapsed()};
}

// playerctl aimed at one player (by its name after "org.mpris.MediaPlayer2.").
Ran playerctl(const QStringList &args, const QString &player = u"kavro"_s)
{
    return runTimed(u"playerctl"_s, QStringList{u"-p"_s, player} + args);
}

// A property through gdbus, as gdbus prints it ("(<'Playing'>,)").
QString busProperty(const QString &interface, const QString &name, const QString &dest = kDest)
{
    return runTimed(u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, dest, u"--object-path"_s,
                                 u"/org/mpris/MediaPlayer2"_s, u"--method"_s,
                                 u"org.freedesktop.DBus.Properties.Get"_s, interface, name})
        .out;
}

// A method call through gdbus.
Ran call(const QString &method, const QStringList &args = {}, const QString &dest = kDest)
{
    return runTimed(u"gdbus"_s, QStringList{u"call"_s, u"--session"_s, u"--dest"_s, dest, u"--object-path"_s,
                                            u"/org/mpris/MediaPlayer2"_s, u"--method"_s, method}
                                    + args);
}

double seconds(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : -1;
}

// A program whose standard output is read as it comes, line by line.
class Watched
{
public:
    Watched(const QString &program, const QStringList &args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, args);
        m_process.waitForStarted();
    }
    ~Watched()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Everything written so far.
    QString text()
    {
        m_process.waitForReadyRead(20);
        m_text += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_text;
    }
    // Waits until `pattern` has appeared `count` times in all.
    bool saw(const QString &pattern, int count = 1, int ms = 5000)
    {
        const QRegularExpression re(pattern);
        return xt::waitFor([&] { return int(text().count(re)) >= count; }, ms);
    }
    int count(const QString &pattern) { return int(text().count(QRegularExpression(pattern))); }

private:
    QProcess m_process;
    QString m_text;
};

// Waits until the player's name is on the bus.
bool onBus(const QString &name = kDest)
{
    return xt::waitFor([&] {
        return runTimed(u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, u"org.freedesktop.DBus"_s,
                                     u"--object-path"_s, u"/org/freedesktop/DBus"_s, u"--method"_s,
                                     u"org.freedesktop.DBus.NameHasOwner"_s, name})
            .out.contains(u"true"_s);
    }, 10000);
}

} // namespace

class TestMpris : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_tone, m_short, m_video, m_bad;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a private session bus");
        m_tone = m_dir.filePath(u"tone.ogg"_s);
        m_short = m_dir.filePath(u"short.wav"_s);
        m_video = m_dir.filePath(u"clip.ogv"_s);
        m_bad = m_dir.filePath(u"noise.mp3"_s);
        QVERIFY(makeTone(m_tone, 8.0, u"taginject tags=title=Tone_A440 ! vorbisenc ! oggmux"_s));
        QVERIFY(makeTone(m_short, 1.5));
        QVERIFY(writeBytes(m_bad, QByteArray(20000, '\x5a')));
        QProcess make;
        make.start(u"gst-launch-1.0"_s, QProcess::splitCommand(
            u"-q videotestsrc num-buffers=100 ! video/x-raw,width=160,height=120,framerate=25/1 ! theoraenc "
            "! oggmux ! filesink location=\"%1\""_s.arg(m_video)));
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    }

    // The player's names, what it says of itself, Raise and Quit.
    void namesRaiseAndQuit()
    {
        xt::Player first;
        QVERIFY(onBus());
        QCOMPARE(busProperty(u"org.mpris.MediaPlayer2"_s, u"Identity"_s), u"(<'Kavro'>,)"_s);
        QCOMPARE(busProperty(u"org.mpris.MediaPlayer2"_s, u"DesktopEntry"_s), u"(<'example.kavro.Kavro'>,)"_s);
        // The desktop entry of that name is the one the program installs.
        QVERIFY(QFile::exists(QStringLiteral(KAVRO_SOURCE_DIR "/resources/desktop/example.kavro.Kavro.desktop")));
        for (const char *name : {"CanQuit", "CanRaise"})
            QCOMPARE(busProperty(u"org.mpris.MediaPlayer2"_s, QString::fromLatin1(name)), u"(<true>,)"_s);
        for (const char *name : {"HasTrackList", "CanSetFullscreen"})
            QCOMPARE(busProperty(u"org.mpris.MediaPlayer2"_s, QString::fromLatin1(name)), u"(<false>,)"_s);

        // A second instance owns a name of its own.
        xt::Player second;
        const QString secondName = u"kavro.instance%1"_s.arg(second.process().processId());
        QVERIFY(onBus(u"org.mpris.MediaPlayer2."_s + secondName));
        const QStringList listed = runTimed(u"playerctl"_s, {u"-l"_s}).out.split(u'\n');
        QVERIFY2(listed.contains(u"kavro"_s) && listed.contains(secondName), qPrintable(listed.join(u' ')));

        // Raise brings the first window up from behind the second.
        second.activate();
        QCOMPARE(xt::run(u"xdotool"_s, {u"getactivewindow"_s}).trimmed(), second.window());
        QCOMPARE(call(u"org.mpris.MediaPlayer2.Raise"_s).code, 0);
        QVERIFY(xt::waitFor([&] { return xt::run(u"xdotool"_s, {u"getactivewindow"_s}).trimmed() == first.window(); },
                            3000));

        // Quit ends each, as the window's own exit command: exit code 0.
        QCOMPARE(call(u"org.mpris.MediaPlayer2.Quit"_s, {}, u"org.mpris.MediaPlayer2."_s + secondName).code, 0);
        QVERIFY(second.waitExit(5000));
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(call(u"org.mpris.MediaPlayer2.Quit"_s).code, 0);
        QVERIFY(first.waitExit(5000));
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process().exitCode(), 0);
    }

    // Before any file the transport does nothing: the title gate is closed.
    void beforeAnyFile()
    {
        xt::Player player;
        QVERIFY(onBus());
        QCOMPARE(busProperty(kPlayer, u"CanPlay"_s), u"(<false>,)"_s);
        QCOMPARE(busProperty(kPlayer, u"CanControl"_s), u"(<true>,)"_s);
        QCOMPARE(playerctl({u"status"_s}).out, u"Stopped"_s);
        playerctl({u"play"_s});
        QCOMPARE(call(kPlayer + u".Play"_s).code, 0); // straight to the method, past playerctl's own check
        QThread::msleep(500); // time for a box or a start that must not come
        QCOMPARE(playerctl({u"status"_s}).out, u"Stopped"_s);
        QVERIFY(player.errorBox().isEmpty());
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
    }

    // A file opened through the dialog: what the desktop reads of it, and
    // play, pause, seek and stop from outside, with their signals.
    void playback()
    {
        xt::Player player;
        QVERIFY(onBus());
        Watched monitor(u"gdbus"_s, {u"monitor"_s, u"--session"_s, u"--dest"_s, kDest});
        QVERIFY(monitor.saw(u"Monitoring signals"_s, 1, 5000));
        QVERIFY(player.openFile(m_tone));
        // Opening told the new track and that it can now play.
        QVERIFY(monitor.saw(u"PropertiesChanged.*'Metadata'"_s));
        QVERIFY(monitor.saw(u"PropertiesChanged.*'CanPlay': <true>"_s));
        const QString title = playerctl({u"metadata"_s, u"xesam:title"_s}).out;
        QCOMPARE(title, u"Tone_A440"_s);
        const double length = playerctl({u"metadata"_s, u"mpris:length"_s}).out.toDouble() / 1e6;
        QVERIFY2(qAbs(length - 8.0) < 0.1, qPrintable(QString::number(length)));
        QCOMPARE(playerctl({u"metadata"_s, u"xesam:url"_s}).out, QUrl::fromLocalFile(m_tone).toString());
        // playerctl quotes an object path.
        const QString firstTrack = playerctl({u"metadata"_s, u"mpris:trackid"_s}).out;
        // Its place comes from the desktop file name's domain (example.kavro.Kavro).
        QVERIFY2(firstTrack.startsWith(u"'/example/kavro/Track/"_s), qPrintable(firstTrack));
        QCOMPARE(playerctl({u"status"_s}).out, u"Stopped"_s);

        // Play, pause, play: the status follows and is announced; the gauge moves.
        const struct
        {
            const char *status;
            bool moves;
        } toggles[] = {{"Playing", true}, {"Paused", false}, {"Playing", true}};
        QHash<QString, int> announced;
        for (const auto &step : toggles) {
            const QString status = QString::fromLatin1(step.status);
            const int before = xt::gaugeBar(player.shot());
            QCOMPARE(playerctl({u"play-pause"_s}).code, 0);
            QVERIFY2(xt::waitFor([&] { return playerctl({u"status"_s}).out == status; }, 3000), step.status);
            QVERIFY2(monitor.saw(u"'PlaybackStatus': <'"_s + status + u"'>"_s, ++announced[status]), step.status);
            if (step.moves)
                QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) > before + 10; }, 3000));
            else
                QVERIFY(xt::waitFor([&] {
                    const int a = xt::gaugeBar(player.shot());
                    QThread::msleep(400);
                    return xt::gaugeBar(player.shot()) == a;
                }, 3000));
        }

        // Seeks: absolute, then relative; each announced with Seeked; the gauge follows.
        const struct
        {
            QString argument;
            double at;
        } seeks[] = {{u"2"_s, 2.0}, {u"1+"_s, 3.0}};
        // Paused, so that the position stands still between the readings.
        QCOMPARE(playerctl({u"pause"_s}).code, 0);
        QVERIFY(xt::waitFor([&] { return playerctl({u"status"_s}).out == u"Paused"_s; }, 3000));
        int seeked = 0;
        for (const auto &seek : seeks) {
            const double from = seconds(playerctl({u"position"_s}).out);
            QCOMPARE(playerctl({u"position"_s, seek.argument}).code, 0);
            QVERIFY2(monitor.saw(u"Seeked"_s, ++seeked), qPrintable(seek.argument));
            const double at = seconds(playerctl({u"position"_s}).out);
            const double expected = seek.argument.endsWith(u'+') ? from + 1.0 : seek.at;
            QVERIFY2(qAbs(at - expected) < 0.15, qPrintable(u"%1: %2, wanted %3"_s.arg(seek.argument).arg(at).arg(expected)));
            const int bar = int(at / 8.0 * kFullBar);
            QVERIFY2(xt::waitFor([&] { return qAbs(xt::gaugeBar(player.shot()) - bar) <= 6; }, 3000),
                     qPrintable(u"bar %1, wanted %2"_s.arg(xt::gaugeBar(player.shot())).arg(bar)));
        }
        // A position for another track is ignored.
        const double before = seconds(playerctl({u"position"_s}).out);
        QCOMPARE(call(kPlayer + u".SetPosition"_s, {u"/example/other/track"_s, u"500000"_s}).code, 0);
        QThread::msleep(300); // time for a seek that must not come
        QVERIFY(qAbs(seconds(playerctl({u"position"_s}).out) - before) < 0.05);

        // The volume of the stream itself, announced.
        QCOMPARE(playerctl({u"volume"_s, u"0.5"_s}).code, 0);
        QVERIFY(monitor.saw(u"'Volume': <0.5"_s));
        QCOMPARE(seconds(playerctl({u"volume"_s}).out), 0.5);

        // Stop: the program's stop command moves to the end: the whole bar, Seeked to the length.
        QCOMPARE(playerctl({u"play"_s}).code, 0);
        QVERIFY(xt::waitFor([&] { return playerctl({u"status"_s}).out == u"Playing"_s; }, 3000));
        QCOMPARE(playerctl({u"stop"_s}).code, 0);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 3000));
        QVERIFY(monitor.saw(u"Seeked \\(int64 8\\d{6},\\)"_s));
        QCOMPARE(playerctl({u"status"_s}).out, u"Stopped"_s);
        // Play at the end rewinds: a jump to the start, told too.
        const int seekedBefore = monitor.count(u"Seeked"_s);
        QCOMPARE(playerctl({u"play"_s}).code, 0);
        QVERIFY(monitor.saw(u"Seeked \\(int64 0,\\)"_s));
        QVERIFY(monitor.count(u"Seeked"_s) > seekedBefore);

        // The same file opened again is a new track.
        QVERIFY(player.openFile(m_tone));
        QVERIFY(xt::waitFor([&] { return playerctl({u"metadata"_s, u"mpris:trackid"_s}).out != firstTrack; }, 3000));
    }

    // While a video's window is on the screen the desktop may put it in full
    // screen and out again through the root interface; both properties are
    // announced. Before the window shows, it cannot.
    void videoFullscreen()
    {
        xt::Player player;
        QVERIFY(onBus());
        const QString root = u"org.mpris.MediaPlayer2"_s;
        Watched monitor(u"gdbus"_s, {u"monitor"_s, u"--session"_s, u"--dest"_s, kDest});
        QVERIFY(monitor.saw(u"Monitoring signals"_s, 1, 5000));
        QVERIFY(player.openFile(m_video));
        QCOMPARE(busProperty(root, u"CanSetFullscreen"_s), u"(<false>,)"_s);
        QCOMPARE(playerctl({u"play"_s}).code, 0);
        QVERIFY(monitor.saw(u"'CanSetFullscreen': <true>"_s));
        QCOMPARE(busProperty(root, u"Fullscreen"_s), u"(<false>,)"_s);
        const qint64 pid = player.process().processId();
        // The video's window, titled after the file ("" while there is none).
        const auto videoWindow = [pid] {
            for (const QString &id : xt::run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                                            QString::number(pid), u"--name"_s, u"Kavro$"_s})
                                         .split(u'\n', Qt::SkipEmptyParts))
                if (xt::run(u"xdotool"_s, {u"getwindowname"_s, id}).startsWith(u"clip.ogv"_s))
                    return id;
            return QString();
        };
        QString id;
        QVERIFY(xt::waitFor([&] { return !(id = videoWindow()).isEmpty(); }, 5000));
        const QSize normal = xt::geometry(id).size();
        const QSize screen = xt::screenshot().size();
        const auto set = [&](const char *value) {
            return call(u"org.freedesktop.DBus.Properties.Set"_s,
                        {root, u"Fullscreen"_s, u"<%1>"_s.arg(QString::fromLatin1(value))}).code;
        };
        QCOMPARE(set("true"), 0);
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == screen; }, 5000));
        QVERIFY(monitor.saw(u"'Fullscreen': <true>"_s));
        QCOMPARE(busProperty(root, u"Fullscreen"_s), u"(<true>,)"_s);
        QCOMPARE(set("false"), 0);
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == normal; }, 5000));
        QVERIFY(monitor.saw(u"'Fullscreen': <false>"_s));
        // The window closed by the user: nothing to put in full screen.
        xt::closeWindow(id);
        QVERIFY(monitor.saw(u"'CanSetFullscreen': <false>"_s));
        QCOMPARE(set("true"), 0);
        QThread::msleep(300); // time for a window that must not come back
        QVERIFY(videoWindow().isEmpty());
    }

    // Play, Pause and PlayPause as MPRIS means them, from every client: Pause
    // pauses and does nothing more (the window's pause command toggles, and
    // the desktop sends Pause to every player when the screen locks), Play
    // starts and does nothing while playing, PlayPause toggles. Each step
    // comes from one client; the position is held while paused and grows
    // while playing.
    void playPauseAndPause()
    {
        xt::Player player;
        QVERIFY(onBus());
        QVERIFY(player.openFile(m_tone));
        Watched monitor(u"gdbus"_s, {u"monitor"_s, u"--session"_s, u"--dest"_s, kDest});
        QVERIFY(monitor.saw(u"Monitoring signals"_s, 1, 5000));
        const auto position = [] { return seconds(playerctl({u"position"_s}).out); };
        const struct
        {
            const char *via;
            QString command;
            const char *status;
        } steps[] = {
            {"gdbus", u"Pause"_s, "Stopped"}, // stopped: nothing to pause
            {"playerctl", u"play"_s, "Playing"},
            {"gdbus", u"Play"_s, "Playing"}, // goes on, not over
            {"playerctl", u"pause"_s, "Paused"},
            {"playerctl", u"pause"_s, "Paused"},
            {"gdbus", u"Pause"_s, "Paused"},
            {"key", u"XF86AudioPause"_s, "Paused"},
            {"gdbus", u"Play"_s, "Playing"},
            {"key", u"XF86AudioPause"_s, "Paused"},
            {"gdbus", u"PlayPause"_s, "Playing"},
            {"playerctl", u"play-pause"_s, "Paused"},
            {"key", u"XF86AudioPlay"_s, "Playing"},
            {"gdbus", u"Pause"_s, "Paused"},
        };
        int number = 0;
        for (const auto &step : steps) {
            const QString what = u"step %1, %2 %3"_s.arg(++number).arg(QString::fromLatin1(step.via), step.command);
            const QString status = QString::fromLatin1(step.status);
            const QString before = playerctl({u"status"_s}).out;
            const double from = position();
            if (qstrcmp(step.via, "gdbus") == 0) {
                QCOMPARE(call(kPlayer + u'.' + step.command).code, 0);
            } else if (qstrcmp(step.via, "playerctl") == 0) {
                QCOMPARE(playerctl({step.command}).code, 0);
            } else {
                player.activate();
                player.keys(step.command);
            }
            QVERIFY2(xt::waitFor([&] { return playerctl({u"status"_s}).out == status; }, 3000), qPrintable(what));
            // Time for a change that must not come.
            QThread::msleep(500);
            QVERIFY2(playerctl({u"status"_s}).out == status, qPrintable(what));
            const double to = position();
            if (status == u"Playing"_s) {
                // Playing on from where it stood, not from the start.
                QVERIFY2(to > from + 0.3, qPrintable(u"%1: %2 -> %3"_s.arg(what).arg(from).arg(to)));
                if (before == status)
                    QVERIFY2(to - from < 2.0, qPrintable(u"%1: %2 -> %3"_s.arg(what).arg(from).arg(to)));
            } else {
                QVERIFY2(qAbs(to - from) < 0.3 || before == u"Playing"_s,
                         qPrintable(u"%1: %2 -> %3"_s.arg(what).arg(from).arg(to)));
                QVERIFY2(qAbs(position() - to) < 0.01, qPrintable(what + u": the position moves"_s));
            }
        }
        // None of it jumped: no Seeked at all.
        QCOMPARE(monitor.count(u"Seeked"_s), 0);
        QVERIFY(player.errorBox().isEmpty());
    }

    // Properties.Set with a value of another type than the property's is
    // refused as D-Bus has it, and the volume stays; the introspection still
    // gives the volume as a double. The other calls of the properties
    // interface answer as QtDBus's own did.
    void propertiesInterface()
    {
        xt::Player player;
        QVERIFY(onBus());
        const QString set = u"org.freedesktop.DBus.Properties.Set"_s, get = u"org.freedesktop.DBus.Properties.Get"_s;
        const auto answer = [](const QStringList &arguments) {
            QProcess p;
            p.start(u"gdbus"_s, QStringList{u"call"_s, u"--session"_s, u"--dest"_s, kDest, u"--object-path"_s,
                                            u"/org/mpris/MediaPlayer2"_s, u"--method"_s}
                                    + arguments);
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        };
        QCOMPARE(busProperty(kPlayer, u"Volume"_s), u"(<1.0>,)"_s);
        const QString invalid = u"GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs:"_s;
        for (const QString &value : {u"<'x'>"_s, u"<'0.5'>"_s, u"<1>"_s, u"<true>"_s, u"<(0.5,)>"_s, u"<[0.5]>"_s}) {
            const QString said = answer({set, kPlayer, u"Volume"_s, value});
            QVERIFY2(said.contains(invalid), qPrintable(value + u": "_s + said));
            QCOMPARE(busProperty(kPlayer, u"Volume"_s), u"(<1.0>,)"_s);
        }
        QCOMPARE(answer({set, kPlayer, u"Volume"_s, u"<0.25>"_s}), u"()"_s);
        QCOMPARE(busProperty(kPlayer, u"Volume"_s), u"(<0.25>,)"_s);
        QCOMPARE(answer({set, kPlayer, u"Rate"_s, u"<1.0>"_s}), u"()"_s);
        QCOMPARE(player.process().state(), QProcess::Running);

        const QString xml = runTimed(u"gdbus"_s, {u"introspect"_s, u"--session"_s, u"--dest"_s, kDest,
                                                  u"--object-path"_s, u"/org/mpris/MediaPlayer2"_s, u"--xml"_s})
                                .out;
        QVERIFY2(xml.contains(u"<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>"_s), qPrintable(xml));
        // One properties interface, as every object has.
        QCOMPARE(xml.count(u"<interface name=\"org.freedesktop.DBus.Properties\">"_s), 1);

        const struct
        {
            QStringList arguments;
            QString error;
        } refused[] = {
            {{set, kPlayer, u"PlaybackStatus"_s, u"<'Playing'>"_s}, u"PropertyReadOnly"_s},
            {{set, kPlayer, u"Loudness"_s, u"<0.5>"_s}, u"UnknownProperty"_s},
            {{get, kPlayer + u"s"_s, u"Volume"_s}, u"UnknownInterface"_s},
            {{u"org.freedesktop.DBus.Properties.GetAll"_s, kPlayer + u"s"_s}, u"UnknownInterface"_s},
            {{get, kPlayer, u"objectName"_s}, u"UnknownProperty"_s}, // QObject's own is not one
        };
        for (const auto &call : refused) {
            const QString said = answer(call.arguments);
            QVERIFY2(said.contains(u"GDBus.Error:org.freedesktop.DBus.Error."_s + call.error + u':'),
                     qPrintable(call.arguments.join(u' ') + u": "_s + said));
        }
        // No interface named: whichever has the property.
        QCOMPARE(answer({get, QString(), u"Identity"_s}), u"(<'Kavro'>,)"_s);
        QCOMPARE(answer({u"org.freedesktop.DBus.Properties.GetAll"_s, u"org.mpris.MediaPlayer2"_s}),
                 u"({'CanQuit': <true>, 'CanRaise': <true>, 'CanSetFullscreen': <false>, "
                 "'DesktopEntry': <'example.kavro.Kavro'>, 'Fullscreen': <false>, 'HasTrackList': <false>, "
                 "'Identity': <'Kavro'>, 'SupportedMimeTypes': <@as []>, 'SupportedUriSchemes': <@as []>},)"_s);
    }

    // After a refused open the gate is open but no device is: CanPlay is
    // false (so playerctl declines at once), and a Play called straight is
    // answered at once while its error goes to the error box.
    void refusedOpen()
    {
        xt::Player player;
        QVERIFY(onBus());
        QVERIFY(player.openFile(m_bad));
        QVERIFY(player.dismissErrorBox(u"not a media file"_s));
        QCOMPARE(busProperty(kPlayer, u"CanPlay"_s), u"(<false>,)"_s);
        const Ran declined = playerctl({u"play"_s});
        QVERIFY2(declined.ms < 1000, qPrintable(QString::number(declined.ms)));
        const Ran played = call(kPlayer + u".Play"_s);
        QCOMPARE(played.code, 0);
        QVERIFY2(played.ms < 500, qPrintable(QString::number(played.ms)));
        QVERIFY(player.dismissErrorBox(u"No MCI device open."_s));
        QCOMPARE(player.process().state(), QProcess::Running);
    }

    // The keyboard's media keys, with the player window active.
    void mediaKeys()
    {
        xt::Player player;
        QVERIFY(onBus());
        QVERIFY(player.openFile(m_tone));
        const struct
        {
            const char *key;
            const char *status;
        } presses[] = {{"XF86AudioPlay", "Playing"}, {"XF86AudioPlay", "Paused"}, {"XF86AudioPlay", "Playing"},
                       {"XF86AudioPause", "Paused"}, {"XF86AudioPlay", "Playing"}, {"XF86AudioStop", "Stopped"}};
        for (const auto &press : presses) {
            player.activate();
            player.keys(QString::fromLatin1(press.key));
            QVERIFY2(xt::waitFor([&] { return playerctl({u"status"_s}).out == QString::fromLatin1(press.status); },
                                 3000),
                     press.key);
        }
        // Stop is the program's stop: to the end of the medium.
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 3000));
    }

    // While a file plays the desktop is asked not to suspend (and, for a
    // video, not to idle); the request is closed at pause, at the end of the
    // file and at exit.
    void sleepInhibition()
    {
        Watched portal(QStringLiteral(KAVRO_FAKE_PORTAL), {});
        QVERIFY(portal.saw(u"^ready"_s));
        xt::Player player;
        QVERIFY(onBus());
        QVERIFY(player.openFile(m_short));
        const auto press = [&](const QString &keys) {
            player.activate();
            player.keys(keys);
        };
        QCOMPARE(portal.count(u"inhibit"_s), 0);
        press(u"ctrl+p"_s);
        QVERIFY(portal.saw(u"inhibit 4 "_s, 1));
        press(u"ctrl+h"_s); // pause
        QVERIFY(portal.saw(u"close "_s, 1));
        press(u"ctrl+h"_s); // on again, and on to the end of the file
        QVERIFY(portal.saw(u"inhibit 4 "_s, 2));
        QVERIFY(portal.saw(u"close "_s, 2, 5000));
        // A video keeps the screen on as well.
        // (Its window takes the keyboard when it comes: played from outside.)
        QVERIFY(player.openFile(m_video));
        QVERIFY(xt::waitFor([&] { return busProperty(kPlayer, u"CanPlay"_s) == u"(<true>,)"_s; }, 5000));
        QCOMPARE(playerctl({u"play"_s}).code, 0);
        QVERIFY2(portal.saw(u"inhibit 12 "_s, 1), qPrintable(portal.text()));
        // An open that fails closes the device, and with it the request.
        QVERIFY(player.openFile(m_bad));
        QVERIFY(portal.saw(u"close "_s, 3));
        QVERIFY(player.dismissErrorBox(u"not a media file"_s));
        QVERIFY(player.openFile(m_tone));
        press(u"ctrl+p"_s);
        QVERIFY(portal.saw(u"inhibit 4 "_s, 3));
        // Ending the program gives it up before the program is gone.
        xt::closeWindow(player.window());
        QVERIFY(player.waitExit(5000));
        QCOMPARE(player.process().exitCode(), 0);
        QVERIFY(portal.saw(u"close "_s, 4, 1000));
        // Every request closed, each once.
        const QString log = portal.text();
        for (const auto &m : QRegularExpression(u"inhibit \\d+ (\\S+)"_s).globalMatch(log))
            QCOMPARE(log.count(u"close "_s + m.captured(1)), 1);
    }

    // Where there is no portal, logind on the system bus is asked instead
    // (here a private bus standing for the system bus, with a stand-in logind).
    void sleepInhibitionThroughLogind()
    {
        QProcess systemBus;
        systemBus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(systemBus.waitForStarted() && systemBus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(systemBus.readLine()).trimmed();
        QVERIFY2(address.startsWith(u"unix:"_s), qPrintable(address));
        std::optional<Watched> logind;
        {
            // The stand-in takes the private bus for its session bus.
            const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
            logind.emplace(QStringLiteral(KAVRO_FAKE_PORTAL), QStringList{u"logind"_s});
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        }
        QVERIFY(logind->saw(u"^ready"_s));
        xt::Player player({}, {u"DBUS_SYSTEM_BUS_ADDRESS="_s + address});
        QVERIFY(onBus());
        QVERIFY(player.openFile(m_short));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY2(logind->saw(u"inhibit sleep\n"_s, 1), qPrintable(logind->text()));
        // The lock goes by the application's name.
        QVERIFY2(logind->saw(u"who Kavro\n"_s, 1), qPrintable(logind->text()));
        player.activate();
        player.keys(u"ctrl+h"_s);
        QVERIFY(logind->saw(u"release sleep\n"_s, 1));
        QVERIFY(player.openFile(m_video));
        QVERIFY(xt::waitFor([&] { return busProperty(kPlayer, u"CanPlay"_s) == u"(<true>,)"_s; }, 5000));
        QCOMPARE(playerctl({u"play"_s}).code, 0);
        QVERIFY(logind->saw(u"inhibit sleep:idle"_s, 1));
        xt::closeWindow(player.window());
        QVERIFY(player.waitExit(5000));
        QCOMPARE(player.process().exitCode(), 0);
        QVERIFY(logind->saw(u"release sleep:idle"_s, 1, 2000));
        logind.reset();
        systemBus.kill();
        systemBus.waitForFinished();
    }

    void withoutSessionBus_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no address") << QString();
        QTest::newRow("a bus that is not there") << u"unix:path=/nonexistent/kavro-bus"_s;
    }
    // Without a session bus the program starts, plays and ends as before,
    // with at most a line on its error stream.
    void withoutSessionBus()
    {
        QFETCH(QString, address);
        xt::Player player({}, {u"DBUS_SESSION_BUS_ADDRESS="_s + address});
        QVERIFY(!player.window().isEmpty());
        QVERIFY(player.openFile(m_tone));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) > 20; }, 5000));
        QVERIFY(player.errorBox().isEmpty());
        // No error box's line, and a note of one line at most.
        QVERIFY2(!player.errors().contains(u"kavro:"_s), qPrintable(player.errors()));
        QVERIFY2(player.errors().count(u"media controls"_s) <= 1, qPrintable(player.errors()));
        xt::closeWindow(player.window());
        QVERIFY(player.waitExit(5000));
        QCOMPARE(player.process().exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMpris)
#include "test_mpris.moc"
