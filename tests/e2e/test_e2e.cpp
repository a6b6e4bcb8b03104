// The whole program end to end, as a user meets it: the real binary on a real
// X server, driven only by pointer moves, presses, drags, right-clicks, keys
// and typing into the open dialog; judged only by what the screen shows, the
// windows' titles and sizes, what the program writes to its error stream and
// how the process ends. One test function is one group of cases; CTest runs
// each group on a display of its own.
#include "../common/files.h"
#include "../common/media.h"
#include "../common/pattern.h"
#include "../common/soundserver.h"
#include "../common/version.h"
#include "../common/xtools.h"
#include "platform/media/mediatypes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kOpenDialog = u"Открыть файл мультимедиа"_s;
const QString kAbout = u"О программе: Kavro версия "_s + versionText();
const QRgb kCream = qRgb(255, 251, 240);
constexpr int kFullBar = 455;

QImage picture(const QString &file)
{
    return QImage(QStringLiteral(KAVRO_SOURCE_DIR "/resources/") + file).convertToFormat(QImage::Format_RGB32);
}

// A skin button: its box's top-left corner in the window, the base name of its
// pictures and a point inside it that belongs to no other control.
struct Button
{
    const char *name;
    QPoint box;
    const char *pictures;
    QPoint inside;
};
const Button kPrev{"previous", {7, 32}, "prev", {24, 45}};
const Button kPause{"pause", {40, 31}, "pause", {56, 45}};
const Button kPlay{"play", {72, 32}, "play", {88, 45}};
const Button kStop{"stop", {103, 32}, "stop", {119, 45}};
const Button kNext{"next", {135, 31}, "next", {151, 45}};

// Whether a shot of the player window shows the button with the given look
// ("normal", "hover", "pressed"): the inside of the picture, away from where
// the neighbours overlap, pixel for pixel.
bool showsLook(const QImage &shot, const Button &b, const char *look)
{
    const QImage pic = picture(QString::fromLatin1(b.pictures) + u'_' + QString::fromLatin1(look) + u".bmp"_s);
    if (pic.isNull())
        return false;
    for (int y = 2; y < pic.height() - 2; ++y)
        for (int x = 3; x < 29; ++x)
            if (shot.pixel(b.box.x() + x, b.box.y() + y) != pic.pixel(x, y))
                return false;
    return true;
}

// The classic button bar: five buttons 29 wide every 28 pixels from x 15, in
// the order play, pause, stop, next, previous. A button is enabled when its
// pictogram is drawn in colour or black rather than in grey.
bool barButtonEnabled(const QImage &shot, int index)
{
    int inked = 0;
    for (int y = 31 + 6; y < 31 + 21; ++y)
        for (int x = 15 + 28 * index + 7; x < 15 + 28 * index + 22; ++x) {
            const QRgb c = shot.pixel(x, y);
            const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (qGray(c) < 60 || spread > 60)
                ++inked;
        }
    return inked > 5;
}

bool skinButtonsShown(const QImage &shot)
{
    for (const Button &b : {kPrev, kPause, kPlay, kStop, kNext})
        if (!showsLook(shot, b, "normal"))
            return false;
    return true;
}

// The classic bar covers the skin buttons: none of their blue frame is left.
bool classicBarShown(const QImage &shot)
{
    for (int y = 33; y < 56; ++y)
        for (int x = 17; x < 154; ++x)
            if (shot.pixel(x, y) == qRgb(22, 78, 192))
                return false;
    return true;
}

} // namespace

class TestE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_tone, m_short, m_other, m_bad, m_long;

    // Clicks at a point of the player window with a pointer button.
    static void clickAt(xt::Player &player, QPoint p, int button = 1)
    {
        xt::mouseMoveTo(player.at(p.x(), p.y()));
        xt::run(u"xdotool"_s, {u"click"_s, QString::number(button)});
        // As after a key (xt::Player::keys): when the program has handled the
        // click shows nowhere outside it in general.
        QThread::msleep(150);
    }

    // Whether the player answers a key at once: F1 brings the about window
    // within half a second (then it is closed again). A player frozen by a
    // command or a fault answers late or not at all. `what` names the moment.
    static bool answersAtOnce(xt::Player &player, const char *what)
    {
        return xt::answersAtOnce(player, kAbout, what);
    }

    // Sends keys and measures how long until `done` holds (-1: not within 5 s).
    template<class F>
    static qint64 keyToEffect(const QString &keys, F done)
    {
        QElapsedTimer timer;
        timer.start();
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
        return xt::waitFor(done, 5000) ? timer.elapsed() : -1;
    }

    static bool barGrows(xt::Player &player, int beyond = 20, int ms = 5000)
    {
        return xt::waitFor([&] { return xt::gaugeBar(player.shot()) > beyond; }, ms);
    }

    // The bar stays where it is for a while (nothing plays).
    static bool barHolds(xt::Player &player, int ms = 700)
    {
        const int before = xt::gaugeBar(player.shot());
        QThread::msleep(ms); // real time in which the bar must not move
        return qAbs(xt::gaugeBar(player.shot()) - before) <= 3;
    }

    // Waits until the bar has stopped: unchanged for 300 ms, three progress
    // ticks (at most `ms`). A command that stops playback has then taken effect.
    static bool barComesToRest(xt::Player &player, int ms = 3000)
    {
        int last = xt::gaugeBar(player.shot());
        QElapsedTimer unchanged;
        unchanged.start();
        return xt::waitFor([&] {
            if (const int now = xt::gaugeBar(player.shot()); now != last) {
                last = now;
                unchanged.restart();
            }
            return unchanged.elapsed() >= 300;
        }, ms);
    }

    // A 320x180 WebM of the colour bars with sound, made once.
    QString smpteVideo()
    {
        const QString file = m_dir.filePath(u"smpte.webm"_s);
        if (!QFile::exists(file)
            && !makeVideo(file, u"videotestsrc pattern=smpte num-buffers=600 ! video/x-raw,width=320,height=180,"
                                "framerate=30/1 ! vp8enc deadline=1 ! queue ! mux. audiotestsrc num-buffers=880 "
                                "! audioconvert ! vorbisenc ! queue ! mux. webmmux name=mux"_s))
            return {};
        return file;
    }

    // The visible windows of the player's process that show a video's
    // picture: titled after a file, " — Kavro" at the end.
    static QStringList videoWindows(xt::Player &player)
    {
        QStringList found;
        // (xdotool's own name search does not take the dash.)
        for (const QString &id : xt::run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                                        QString::number(player.process().processId()),
                                                        u"--name"_s, u"Kavro$"_s})
                                     .split(u'\n', Qt::SkipEmptyParts))
            if (xt::run(u"xdotool"_s, {u"getwindowname"_s, id}).trimmed().endsWith(u" \u2014 Kavro"_s))
                found << id;
        return found;
    }

    static bool showsBars(const QImage &shot) { return barsIn(shot, shot.rect()); }

    // Bars at the sides: the picture keeps its 16:9 shape in a wider window,
    // centred, `width` wide.
    static bool pillarBoxed(const QImage &shot, int width)
    {
        const int left = (shot.width() - width) / 2;
        return blackAt(shot, {left / 2, shot.height() / 3}) && blackAt(shot, {shot.width() - left / 2, shot.height() / 3})
               && barsIn(shot, QRect(left, 0, width, shot.height()));
    }
    // Bars above and below: the picture keeps its shape in a taller window.
    static bool letterBoxed(const QImage &shot, int height)
    {
        const int top = (shot.height() - height) / 2;
        return blackAt(shot, {shot.width() / 5, top / 2}) && blackAt(shot, {shot.width() / 5, shot.height() - top / 2})
               && barsIn(shot, QRect(0, top, shot.width(), height));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_tone = m_dir.filePath(u"tone.wav"_s);
        m_short = m_dir.filePath(u"short.wav"_s);
        m_other = m_dir.filePath(u"other.ogg"_s);
        m_bad = m_dir.filePath(u"noise.mp3"_s);
        QVERIFY(makeTone(m_tone, 8.0));
        QVERIFY(makeTone(m_short, 1.0));
        QVERIFY(makeTone(m_other, 6.0, u"vorbisenc ! oggmux"_s));
        m_long = m_dir.filePath(u"long.ogg"_s);
        QVERIFY(makeTone(m_long, 20.0, u"vorbisenc ! oggmux"_s));
        QByteArray noise;
        for (int i = 0; i < 20000; ++i)
            noise.append(char((i * 7919 + 13) % 251));
        QVERIFY(writeBytes(m_bad, noise));
    }

    // --- start-up, the window set and the ways of ending ------------------------

    void startup()
    {
        // A file named on the command line is not opened: the player comes up
        // as without it and play does nothing.
        {
            xt::Player player({m_tone});
            QVERIFY(!player.window().isEmpty());
            QTRY_COMPARE(player.geometry(), QRect(28, 111, 640, 70));
            player.activate();
            player.keys(u"ctrl+p"_s);
            QVERIFY(barHolds(player));
            QCOMPARE(xt::gaugeBar(player.shot()), 0);
            QVERIFY(player.errorBox().isEmpty());
        }
        // Two starts give two players that do not see each other: one playing,
        // the other ended, the first plays on.
        {
            xt::Player first, second;
            QVERIFY(!first.window().isEmpty() && !second.window().isEmpty());
            QVERIFY(first.window() != second.window());
            QVERIFY(first.openFile(m_tone));
            first.activate();
            first.keys(u"ctrl+p"_s);
            QVERIFY(barGrows(first, 0));
            second.activate();
            second.keys(u"shift+Delete"_s);
            QVERIFY(second.waitExit());
            QCOMPARE(second.process().exitCode(), 0);
            const int at = xt::gaugeBar(first.shot());
            QVERIFY(barGrows(first, at + 10));
        }
        // One task-bar entry, "Kavro", also while a file is loaded.
        if (qEnvironmentVariable("KAVRO_NO_WM") != u"1"_s) {
            xt::Player player;
            QVERIFY(player.openFile(m_tone));
            auto entries = [&] {
                QStringList names;
                for (const QString &id : xt::clientList())
                    if (xt::property(id, u"_NET_WM_PID"_s).endsWith(QString::number(player.process().processId())))
                        names << xt::property(id, u"_NET_WM_NAME"_s);
                return names;
            };
            QCOMPARE(entries().size(), 1);
            QVERIFY2(entries().constFirst().endsWith(u"\"Kavro\""_s), qPrintable(entries().constFirst()));
            // The task bar finds the desktop entry (name, icon, grouping) by
            // the window's class, which the entry names.
            QFile entry(QStringLiteral(KAVRO_SOURCE_DIR "/resources/desktop/example.kavro.Kavro.desktop"));
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QString wmClass = QString::fromUtf8(entry.readAll()).section(u"StartupWMClass="_s, 1).section(u'\n', 0, 0);
            QVERIFY(!wmClass.isEmpty());
            QVERIFY2(xt::property(player.window(), u"WM_CLASS"_s).endsWith(u", \""_s + wmClass + u"\""_s),
                     qPrintable(xt::property(player.window(), u"WM_CLASS"_s)));
        }
    }

    void ending_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Shift+Del") << u"shift+Delete"_s;
        QTest::newRow("Выйти from the window's menu") << u"menu1 Up Return"_s;
        QTest::newRow("Закрыть from the title's menu") << u"menu2 Down Return"_s;
        QTest::newRow("the window manager's close") << u"wm"_s;
        QTest::newRow("the session's end with the about window open") << u"about term"_s;
        QTest::newRow("the session's end with an error box open") << u"box term"_s;
        // At once after the window shows, while GStreamer starts on a thread
        // of its own (slowly: its registry is made anew).
        QTest::newRow("the session's end while GStreamer starts") << u"fresh term"_s;
    }
    // Every way of ending the program ends it with exit code 0.
    void ending()
    {
        QFETCH(QString, how);
        const QStringList steps = how.split(u' ');
        QTemporaryDir registry;
        xt::Player player({}, steps[0] == u"fresh"_s ? QStringList{u"GST_REGISTRY="_s + registry.filePath(u"new.bin"_s)}
                                                     : QStringList());
        QVERIFY(!player.window().isEmpty());
        if (steps[0] != u"fresh"_s)
            player.activate();
        if (steps[0] == u"fresh"_s) {
            ::kill(pid_t(player.process().processId()), SIGTERM);
        } else if (steps[0] == u"wm"_s) {
            if (!player.hasWindowManager())
                QSKIP("needs a window manager");
            xt::closeWindow(player.window());
        } else if (steps[0] == u"about"_s) {
            player.keys(u"F1"_s);
            QVERIFY(!xt::waitWindow(kAbout, player.process().processId()).isEmpty());
            ::kill(pid_t(player.process().processId()), SIGTERM);
        } else if (steps[0] == u"box"_s) {
            QVERIFY(player.openFile(m_bad));
            QVERIFY(xt::waitFor([&] { return !player.errorBox().isEmpty(); }, 15000));
            ::kill(pid_t(player.process().processId()), SIGTERM);
        } else if (steps[0].startsWith(u"menu"_s)) {
            const QPoint at = steps[0] == u"menu2"_s ? QPoint(300, 10) : QPoint(171, 45);
            clickAt(player, at, 3);
            // What is tested here is the command's ending: a click the desktop
            // lost on a loaded machine (once under mutter) is given again,
            // with what the screen had then.
            if (!xt::waitFor([&] { return !player.menus().isEmpty(); }, 3000)) {
                qWarning("no menu 3 s after the right click at %d,%d; the player is at %d,%d %dx%d, the keyboard on %s (player %s)",
                         player.at(at.x(), at.y()).x(), player.at(at.x(), at.y()).y(), player.geometry().x(),
                         player.geometry().y(), player.geometry().width(), player.geometry().height(),
                         qPrintable(xt::run(u"xdotool"_s, {u"getwindowfocus"_s}).trimmed()), qPrintable(player.window()));
                player.activate();
                clickAt(player, at, 3);
            }
            QVERIFY(xt::waitFor([&] { return !player.menus().isEmpty(); }, 5000));
            for (const QString &key : steps.mid(1))
                player.keys(key);
        } else {
            player.keys(how);
        }
        QVERIFY(player.waitExit());
        QCOMPARE(player.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.process().exitCode(), 0);
    }

    void toolWindowsClose_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client");
        QTest::newRow("F1: about") << u"F1"_s << kAbout << QSize(614, 336);
        QTest::newRow("Ctrl+E: problem report") << u"ctrl+e"_s << u"Сообщение об ошибке в программе Kavro"_s << QSize(729, 623);
        QTest::newRow("Ctrl+U: update check") << u"ctrl+u"_s << u"Проверить наличие обновлений на Kavro Update"_s << QSize(423, 346);
        QTest::newRow("F10: donations") << u"F10"_s << u"Пожертвования в Kavro Software"_s << QSize(882, 601);
    }
    // Closing a tool window (twice over) leaves the program running and the
    // player answering its keys.
    void toolWindowsClose()
    {
        QFETCH(QString, keys);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        if (!player.hasWindowManager())
            QSKIP("nothing closes a window from outside without a window manager");
        for (int opening = 0; opening < 2; ++opening) {
            player.activate();
            player.keys(keys);
            const QString win = xt::waitWindow(caption, player.process().processId());
            QVERIFY2(!win.isEmpty(), qPrintable(caption));
            QSize size = xt::geometry(win).size();
            if (keys == u"ctrl+u"_s)
                size.rheight() -= 19; // its menu bar lies above the client area
            QVERIFY2(qAbs(size.width() - client.width()) <= 2 && qAbs(size.height() - client.height()) <= 6,
                     qPrintable(u"%1x%2"_s.arg(size.width()).arg(size.height())));
            // It is marked modal and has the keyboard, the first time as every
            // time; and it stays so once its page has loaded (a window made
            // anew under it would lose both).
            const auto modalWithKeyboard = [&] {
                return xt::property(win, u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_MODAL"_s)
                       && xt::run(u"xdotool"_s, {u"getwindowfocus"_s}).trimmed().toULongLong() == win.toULongLong(nullptr, 0);
            };
            QVERIFY2(xt::waitFor(modalWithKeyboard),
                     qPrintable(u"state %1, focus %2, window %3"_s.arg(xt::property(win, u"_NET_WM_STATE"_s),
                                                                     xt::run(u"xdotool"_s, {u"getwindowfocus"_s}).trimmed(),
                                                                     win)));
            QThread::msleep(1500);
            QVERIFY2(modalWithKeyboard(), qPrintable(xt::property(win, u"_NET_WM_STATE"_s)));
            if (opening == 0) {
                // A window of fixed size: the window manager offers neither
                // resizing nor maximising, and asked for either, it keeps its size.
                const QString actions = xt::property(win, u"_NET_WM_ALLOWED_ACTIONS"_s);
                QVERIFY2(!actions.isEmpty() && !actions.contains(u"_NET_WM_ACTION_RESIZE"_s)
                             && !actions.contains(u"MAXIMIZE"_s),
                         qPrintable(actions));
                const QSize before = xt::geometry(win).size();
                xt::run(u"xdotool"_s, {u"windowsize"_s, win, u"900"_s, u"700"_s});
                xt::run(u"wmctrl"_s, {u"-i"_s, u"-r"_s, win, u"-b"_s, u"add,maximized_vert,maximized_horz"_s});
                // Nothing is to happen: give the window manager time to act wrongly.
                QThread::msleep(700);
                QCOMPARE(xt::geometry(win).size(), before);
            }
            xt::closeWindow(win);
            QVERIFY(xt::waitFor([&] { return xt::findWindows(caption, player.process().processId()).isEmpty(); }));
            QCOMPARE(player.process().state(), QProcess::Running);
        }
        // The player still answers: the open dialog comes and goes.
        player.activate();
        player.keys(u"Insert"_s);
        QVERIFY(!xt::waitWindow(kOpenDialog, player.process().processId()).isEmpty());
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kOpenDialog, player.process().processId()).isEmpty(); }));
        player.activate();
        player.keys(u"shift+Delete"_s);
        QVERIFY(player.waitExit());
        QCOMPARE(player.process().exitCode(), 0);
    }

    // --- the window's face ---------------------------------------------------------

    void face()
    {
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        QTRY_COMPARE(player.geometry(), QRect(28, 111, 640, 70));
        const QImage shot = player.shot();
        // Rows 22 to 24 under the title picture show the cream window.
        for (int y = 22; y <= 24; ++y)
            for (int x = 12; x < 630; x += 41)
                QCOMPARE(shot.pixel(x, y), kCream);
        // Five buttons in their normal look; the gauge at "0%" with no bar.
        QVERIFY(skinButtonsShown(shot));
        QCOMPARE(xt::gaugeBar(shot), 0);
        int text = 0;
        for (int y = 35; y < 56; ++y)
            for (int x = 390; x < 420; ++x)
                text += shot.pixel(x, y) == qRgb(0, 0, 0);
        QVERIFY2(text > 20, "no \"0%\" in the gauge");
    }

    void pressGoesTo_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QString>("pressed"); // the button whose pressed look shows, "" for none
        QTest::newRow("x 72: play") << QPoint(72, 45) << u"play"_s;
        QTest::newRow("x 103: play") << QPoint(103, 45) << u"play"_s;
        QTest::newRow("x 104: play") << QPoint(104, 45) << u"play"_s;
        QTest::newRow("x 135: stop") << QPoint(135, 45) << u"stop"_s;
        QTest::newRow("x 40: pause") << QPoint(40, 45) << u"pause"_s;
        QTest::newRow("x 8: the left edge") << QPoint(8, 45) << QString();
    }
    // Which control a press in the button row reaches, seen by the pressed
    // look (released where it was pressed; before a file nothing plays).
    void pressGoesTo()
    {
        QFETCH(QPoint, press);
        QFETCH(QString, pressed);
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        QTRY_COMPARE(player.geometry().topLeft(), QPoint(28, 111));
        player.activate();
        xt::mouseMoveTo(player.at(press.x(), press.y()));
        xt::mouseDown();
        const Button all[] = {kPrev, kPause, kPlay, kStop, kNext};
        auto look = [&] {
            const QImage shot = player.shot();
            for (const Button &b : all)
                if (showsLook(shot, b, "pressed"))
                    return QString::fromLatin1(b.name);
            return QString();
        };
        if (pressed.isEmpty()) {
            QThread::msleep(300); // time for a pressed look that must not come
            QCOMPARE(look(), QString());
            QVERIFY(showsLook(player.shot(), kPrev, "normal"));
        } else {
            QVERIFY2(xt::waitFor([&] { return look() == pressed; }, 3000), qPrintable(look()));
        }
        xt::mouseUp();
        QThread::msleep(200); // time for playback that must not start
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
    }

    // The wide pictures are cut at their 33-pixel box: the previous button's
    // hover picture (35 wide) shows its columns 0 to 32 only.
    void widePicturesAreCut()
    {
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        player.activate();
        xt::mouseMoveTo(player.at(24, 45));
        const QImage hover = picture(u"prev_hover.bmp"_s);
        QCOMPARE(hover.width(), 35);
        auto cut = [&] {
            const QImage shot = player.shot();
            for (int y = 1; y < 27; ++y)
                for (int x = 7; x <= 39; ++x)
                    if (shot.pixel(x, 32 + y) != hover.pixel(x - 7, y))
                        return false;
            return true;
        };
        QVERIFY(xt::waitFor(cut, 3000));
    }

    void rightClickMenus_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("titleMenu");
        QTest::newRow("title picture") << QPoint(300, 10) << true;
        QTest::newRow("left edge over the title") << QPoint(0, 12) << false;
        QTest::newRow("right edge column over the title") << QPoint(639, 12) << false;
        QTest::newRow("bottom edge") << QPoint(300, 68) << false;
        QTest::newRow("gauge") << QPoint(400, 45) << false;
        QTest::newRow("cream field") << QPoint(171, 45) << false;
        QTest::newRow("play button") << kPlay.inside << false;
    }
    // The title picture has its own short menu; everything else opens the
    // window's menu. A right-click on a button issues no command.
    void rightClickMenus()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, titleMenu);
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        QVERIFY(player.openFile(m_tone));
        player.activate();
        clickAt(player, at, 3);
        QVERIFY(xt::waitFor([&] { return !player.menus().isEmpty(); }, 3000));
        const QRect menu = player.menus().constFirst();
        // The title's menu has one item; the window's has seven lines.
        if (titleMenu)
            QVERIFY2(menu.height() < 40, qPrintable(QString::number(menu.height())));
        else
            QVERIFY2(menu.height() > 80, qPrintable(QString::number(menu.height())));
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QVERIFY(xt::waitFor([&] { return player.menus().isEmpty(); }, 3000));
        QVERIFY(barHolds(player, 500));
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
    }

    // --- commands and progress ---------------------------------------------------------

    void transportBeforeAnyFile_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("Ctrl+P") << u"ctrl+p"_s;
        QTest::newRow("Ctrl+H") << u"ctrl+h"_s;
        QTest::newRow("Ctrl+S") << u"ctrl+s"_s;
        QTest::newRow("play button") << u"click play"_s;
        QTest::newRow("pause button") << u"click pause"_s;
        QTest::newRow("previous button") << u"click previous"_s;
        QTest::newRow("after cancelling the first dialog: Ctrl+P") << u"cancel ctrl+p"_s;
    }
    // Before any file the transport commands do nothing and show nothing; the
    // buttons still change their looks.
    void transportBeforeAnyFile()
    {
        QFETCH(QString, input);
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        player.activate();
        QStringList steps = input.split(u' ');
        if (steps[0] == u"cancel"_s) {
            player.keys(u"Insert"_s);
            QVERIFY(!xt::waitWindow(kOpenDialog, player.process().processId()).isEmpty());
            xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
            QVERIFY(xt::waitFor([&] { return xt::findWindows(kOpenDialog, player.process().processId()).isEmpty(); }));
            player.activate();
            steps.removeFirst();
        }
        if (steps[0] == u"click"_s) {
            const Button b = steps[1] == u"play"_s ? kPlay : steps[1] == u"pause"_s ? kPause : kPrev;
            xt::mouseMoveTo(player.at(b.inside.x(), b.inside.y()));
            QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), b, "hover"); }, 3000));
            xt::mouseDown();
            QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), b, "pressed"); }, 3000));
            xt::mouseUp();
            QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), b, "hover"); }, 3000));
        } else {
            player.keys(steps[0]);
        }
        QVERIFY(barHolds(player));
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
        QVERIFY(player.errorBox().isEmpty());
        QVERIFY(!player.errors().contains(u"kavro:"_s));
    }

    // A first file no device can open: the service's error, then "No MCI
    // device open." for each transport command, the gauge at 0%. A click on
    // the play button leaves it pressed until the pointer leaves it.
    void refusedFirstFile()
    {
        xt::Player player;
        QVERIFY(player.openFile(m_bad));
        QVERIFY(player.dismissErrorBox());
        for (const QString &key : {u"ctrl+p"_s, u"ctrl+h"_s, u"ctrl+s"_s}) {
            player.activate();
            player.keys(key);
            QVERIFY2(player.dismissErrorBox(u"No MCI device open."_s), qPrintable(key));
        }
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
        player.activate();
        xt::mouseMoveTo(player.at(kPlay.inside.x(), kPlay.inside.y()));
        xt::waitFor([&] { return showsLook(player.shot(), kPlay, "hover"); }, 3000);
        xt::run(u"xdotool"_s, {u"click"_s, u"1"_s});
        QVERIFY(player.dismissErrorBox(u"No MCI device open."_s));
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "pressed"); }, 3000));
        xt::mouseMoveTo(player.at(400, 150));
        xt::mouseMoveTo(player.at(300, 45));
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "normal"); }, 3000));
    }

    // Play, pause, resume, stop and replay through the keys and the buttons.
    void playback()
    {
        xt::Player player;
        QVERIFY(player.openFile(m_tone));
        player.activate();
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
        // Play: the bar follows the position.
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 10));
        // Play while playing goes on from where it is.
        int at = xt::gaugeBar(player.shot());
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::gaugeBar(player.shot()) >= at);
        // Two pauses: paused, then resumed from the same place.
        player.keys(u"ctrl+h"_s);
        QVERIFY(barHolds(player));
        at = xt::gaugeBar(player.shot());
        player.keys(u"ctrl+h"_s);
        QVERIFY(barGrows(player, at + 10));
        // Stop: to the end, the whole bar.
        player.keys(u"ctrl+s"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 3000));
        // A pause while stopped does nothing.
        player.keys(u"ctrl+h"_s);
        QVERIFY(barHolds(player, 400));
        QCOMPARE(xt::gaugeBar(player.shot()), kFullBar);
        // Play again: from the beginning.
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) < 120; }, 3000));
        QVERIFY(barGrows(player, 20));
        // A double click on the pause button pauses once: the bar holds.
        xt::mouseMoveTo(player.at(kPause.inside.x(), kPause.inside.y()));
        xt::waitFor([&] { return showsLook(player.shot(), kPause, "hover"); }, 3000);
        xt::run(u"xdotool"_s, {u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s});
        barComesToRest(player);
        QVERIFY(barHolds(player));
    }

    void stopButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("previous icon") << u"previous"_s;
        QTest::newRow("stop icon") << u"stop"_s;
        QTest::newRow("next icon") << u"next"_s;
    }
    // All three of these buttons move playback to the end.
    void stopButtons()
    {
        QFETCH(QString, button);
        const Button b = button == u"previous"_s ? kPrev : button == u"stop"_s ? kStop : kNext;
        xt::Player player;
        QVERIFY(player.openFile(m_tone));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 5));
        clickAt(player, b.inside);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 3000));
        QVERIFY(barHolds(player, 400));
    }

    // A short file played to its end starts again from the beginning; opening
    // a file again puts the gauge back to 0%; after the about window has been
    // closed the commands still work.
    void replayReopenAndAbout()
    {
        xt::Player player;
        QVERIFY(player.openFile(m_short));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 6000));
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) < kFullBar; }, 3000));

        QVERIFY(player.openFile(m_other));
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == 0; }, 2000));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 10));
        QVERIFY(player.openFile(m_other));
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == 0; }, 2000));

        // The gauge moves on under the about window; after it is closed the
        // commands still pass.
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 0));
        player.keys(u"F1"_s);
        const QString about = xt::waitWindow(kAbout, player.process().processId());
        QVERIFY(!about.isEmpty());
        const int before = xt::gaugeBar(player.shot());
        QVERIFY(barGrows(player, before + 10));
        // F1 again does nothing: the player has no focus while the window is open.
        xt::run(u"xdotool"_s, {u"key"_s, u"F1"_s});
        QTest::qWait(300); // time for a second window that must not come
        QCOMPARE(xt::findWindows(kAbout, player.process().processId()).size(), 1);
        xt::run(u"xdotool"_s, {u"key"_s, u"Return"_s});
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kAbout, player.process().processId()).isEmpty(); }));
        player.activate();
        player.keys(u"ctrl+s"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 3000));
    }

    // --- menus and the two views --------------------------------------------------------

    void classicView()
    {
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        player.activate();
        // Ctrl+I twice leaves the classic view as after once.
        player.keys(u"ctrl+i"_s);
        player.keys(u"ctrl+i"_s);
        QVERIFY(xt::waitFor([&] { return classicBarShown(player.shot()); }, 3000));
        // Before a file every button of the bar is grey, and clicking does nothing.
        QImage shot = player.shot();
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!barButtonEnabled(shot, i), qPrintable(QString::number(i)));
        clickAt(player, QPoint(15 + 14, 44));
        QVERIFY(barHolds(player, 400));
        QVERIFY(player.errorBox().isEmpty());
        // After the open command: play, next and previous are enabled.
        QVERIFY(player.openFile(m_tone));
        QVERIFY(xt::waitFor([&] {
            const QImage s = player.shot();
            return barButtonEnabled(s, 0) && !barButtonEnabled(s, 1) && !barButtonEnabled(s, 2)
                && barButtonEnabled(s, 3) && barButtonEnabled(s, 4);
        }, 3000));
        // The bar's play, then its stop: the next play of the bar goes on from there.
        clickAt(player, QPoint(15 + 14, 44));
        QVERIFY(barGrows(player, 30));
        clickAt(player, QPoint(15 + 28 * 2 + 14, 44));
        QVERIFY(barHolds(player));
        const int stoppedAt = xt::gaugeBar(player.shot());
        QVERIFY(stoppedAt > 30 && stoppedAt < kFullBar);
        clickAt(player, QPoint(15 + 14, 44));
        QVERIFY(barGrows(player, stoppedAt + 10));
        QVERIFY(xt::gaugeBar(player.shot()) >= stoppedAt);
        // The menu's stop seeks to the end; the next play starts over.
        player.activate();
        player.keys(u"ctrl+s"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) == kFullBar; }, 3000));
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::waitFor([&] { return xt::gaugeBar(player.shot()) < 120; }, 3000));
        // A right-click on the bar opens the window's menu.
        clickAt(player, QPoint(15 + 28 * 3 + 14, 44), 3);
        QVERIFY(xt::waitFor([&] { return !player.menus().isEmpty(); }, 3000));
        QVERIFY(player.menus().constFirst().height() > 80);
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QVERIFY(xt::waitFor([&] { return player.menus().isEmpty(); }, 3000));
        // Ctrl+L shows the five skin buttons again in their places.
        player.activate();
        player.keys(u"ctrl+l"_s);
        xt::mouseMoveTo(player.at(400, 150));
        QVERIFY(xt::waitFor([&] { return skinButtonsShown(player.shot()); }, 3000));
    }

    // The keyboard's menu key opens the window's menu at its top-left corner.
    void menuKey()
    {
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        player.activate();
        player.keys(u"Menu"_s);
        QVERIFY(xt::waitFor([&] { return !player.menus().isEmpty(); }, 3000));
        const QRect menu = player.menus().constFirst();
        QVERIFY(menu.height() > 80);
        QVERIFY2((menu.topLeft() - player.geometry().topLeft()).manhattanLength() <= 2,
                 qPrintable(u"%1,%2"_s.arg(menu.x()).arg(menu.y())));
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
    }

    // --- skin buttons and dragging --------------------------------------------------

    void skinButtons()
    {
        xt::Player player;
        QVERIFY(player.openFile(m_tone));
        player.activate();
        // Straight from one button onto its neighbour: the first shows its
        // leave (normal) picture, the second its hover picture.
        xt::mouseMoveTo(player.at(kPlay.inside.x(), kPlay.inside.y()));
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "hover"); }, 3000));
        xt::mouseMoveTo(player.at(kStop.inside.x(), kStop.inside.y()));
        QVERIFY(xt::waitFor([&] {
            const QImage s = player.shot();
            return showsLook(s, kPlay, "normal") && showsLook(s, kStop, "hover");
        }, 3000));

        // Press on play, drag off, release outside: no play; the hover look
        // stays until the pointer moves again.
        xt::mouseMoveTo(player.at(kPlay.inside.x(), kPlay.inside.y()));
        xt::waitFor([&] { return showsLook(player.shot(), kPlay, "hover"); }, 3000);
        xt::mouseDown();
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "pressed"); }, 3000));
        xt::mouseMoveTo(player.at(400, 200));
        xt::mouseUp();
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "hover"); }, 3000));
        QVERIFY(barHolds(player));
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
        xt::mouseMoveTo(player.at(420, 220));
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "normal"); }, 3000));

        // A press on the cream field and a release over the play button: the
        // field holds the capture, so the button gets nothing; its hover
        // picture comes with the next movement.
        xt::mouseMoveTo(player.at(171, 45));
        xt::mouseDown();
        xt::mouseMoveTo(player.at(kPlay.inside.x(), kPlay.inside.y()));
        xt::mouseUp();
        QThread::msleep(300); // time for a look or playback that must not come
        QVERIFY(showsLook(player.shot(), kPlay, "normal"));
        QCOMPARE(xt::gaugeBar(player.shot()), 0);
        xt::mouseMoveTo(player.at(kPlay.inside.x() + 2, kPlay.inside.y() + 1));
        QVERIFY(xt::waitFor([&] { return showsLook(player.shot(), kPlay, "hover"); }, 3000));

        // A right-click on the play button: the window's menu, no playback.
        xt::run(u"xdotool"_s, {u"click"_s, u"3"_s});
        QVERIFY(xt::waitFor([&] { return !player.menus().isEmpty(); }, 3000));
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QVERIFY(xt::waitFor([&] { return player.menus().isEmpty(); }, 3000));
        QVERIFY(barHolds(player));
        QCOMPARE(xt::gaugeBar(player.shot()), 0);

        // A left click plays.
        xt::run(u"xdotool"_s, {u"click"_s, u"1"_s});
        QVERIFY(barGrows(player, 10));
    }

    void dragRegions_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("moves");
        QTest::newRow("title picture") << QPoint(300, 10) << true;
        QTest::newRow("left edge") << QPoint(2, 45) << true;
        QTest::newRow("previous button's two left columns") << QPoint(7, 45) << true;
        QTest::newRow("right edge below row 17") << QPoint(639, 40) << true;
        QTest::newRow("lower right piece") << QPoint(600, 67) << true;
        QTest::newRow("bottom edge left of x 559") << QPoint(300, 68) << false;
        QTest::newRow("column 639 in rows 10 to 17") << QPoint(639, 13) << false;
        QTest::newRow("gauge") << QPoint(400, 45) << false;
        QTest::newRow("cream field") << QPoint(171, 45) << false;
    }
    void dragRegions()
    {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        QTRY_COMPARE(player.geometry().topLeft(), QPoint(28, 111));
        player.activate();
        xt::mouseMoveTo(player.at(press.x(), press.y()));
        xt::mouseDown();
        for (int i = 1; i <= 5; ++i)
            xt::mouseMoveTo(QPoint(28, 111) + press + QPoint(20 * i, 12 * i));
        xt::mouseUp();
        const QPoint expected = moves ? QPoint(128, 171) : QPoint(28, 111);
        QVERIFY2(xt::waitFor([&] { return player.geometry().topLeft() == expected; }, 3000),
                 qPrintable(u"window at %1,%2"_s.arg(player.geometry().x()).arg(player.geometry().y())));
        // The window follows the pointer no longer once the button is up.
        xt::mouseMoveTo(QPoint(700, 500));
        QThread::msleep(200); // time for a move that must not come
        QCOMPARE(player.geometry().topLeft(), expected);
    }

    void movedWindowIsBackAfterRestart()
    {
        {
            xt::Player player;
            player.activate();
            xt::mouseMoveTo(player.at(300, 10));
            xt::mouseDown();
            xt::mouseMoveTo(QPoint(600, 400));
            xt::mouseUp();
            QVERIFY(xt::waitFor([&] { return player.geometry().topLeft() != QPoint(28, 111); }, 3000));
            player.activate();
            player.keys(u"shift+Delete"_s);
            QVERIFY(player.waitExit());
        }
        xt::Player again;
        QTRY_COMPARE(again.geometry().topLeft(), QPoint(28, 111));
    }

    // --- the about window --------------------------------------------------------------

    void aboutWindow()
    {
        xt::Player player;
        QVERIFY(!player.window().isEmpty());
        player.activate();
        player.keys(u"F1"_s);
        QString about = xt::waitWindow(kAbout, player.process().processId());
        QVERIFY(!about.isEmpty());
        // First showing: centred on the screen (1280 x 1024, no panels).
        const QRect first = xt::geometry(about, true);
        QVERIFY2(qAbs(first.center().x() - 640) <= 12 && qAbs(first.center().y() - 512) <= 20,
                 qPrintable(u"%1,%2 %3x%4"_s.arg(first.x()).arg(first.y()).arg(first.width()).arg(first.height())));
        const QImage look = xt::screenshot().copy(xt::geometry(about));
        // Esc does nothing; Tab to the text and Enter there does not close it.
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QThread::msleep(300); // time for a closing that must not come
        QVERIFY(!xt::findWindows(kAbout, player.process().processId()).isEmpty());
        xt::run(u"xdotool"_s, {u"key"_s, u"Tab"_s});
        xt::run(u"xdotool"_s, {u"key"_s, u"Return"_s});
        QThread::msleep(300); // time for a closing that must not come
        QVERIFY(!xt::findWindows(kAbout, player.process().processId()).isEmpty());
        if (!player.hasWindowManager())
            return; // moving and closing from outside need a window manager
        // Moved and closed, it comes back at the moved place, looking the same.
        xt::run(u"xdotool"_s, {u"windowmove"_s, about, u"100"_s, u"80"_s});
        QVERIFY(xt::waitFor([&] { return (xt::geometry(about).topLeft() - first.topLeft()).manhattanLength() > 50; }, 3000));
        const QPoint moved = xt::geometry(about).topLeft();
        xt::closeWindow(about);
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kAbout, player.process().processId()).isEmpty(); }));
        player.activate();
        player.keys(u"F1"_s);
        about = xt::waitWindow(kAbout, player.process().processId());
        QVERIFY(!about.isEmpty());
        QVERIFY(xt::waitFor([&] { return (xt::geometry(about).topLeft() - moved).manhattanLength() <= 2; }, 3000));
        // Shots until the window has painted itself as before (at most 5 s).
        QImage again;
        int differing = 0;
        xt::waitFor([&] {
            again = xt::screenshot().copy(xt::geometry(about));
            if (again.size() != look.size())
                return false;
            differing = 0;
            for (int y = 0; y < look.height(); ++y)
                for (int x = 0; x < look.width(); ++x)
                    differing += look.pixel(x, y) != again.pixel(x, y);
            return differing < look.width() * look.height() / 50;
        }, 5000);
        QCOMPARE(again.size(), look.size());
        // The focus may sit on another control; the content is the same.
        QVERIFY2(differing < look.width() * look.height() / 50, qPrintable(QString::number(differing)));
    }

    // --- robustness: bad media --------------------------------------------------------

    void badMedia_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes"); // written as they are; empty with a non-empty name: a made file
        QTest::addColumn<QString>("says");     // part of the logged error text
        QByteArray noise;
        for (int i = 0; i < 30000; ++i)
            noise.append(char((i * 2654435761u) >> 13));
        QTest::newRow("empty") << u"empty.wav"_s << QByteArray() << QString();
        QTest::newRow("truncated WAV") << u"cut.wav"_s << QByteArray("RIFF\x24\x10\x00\x00WAVEfmt ", 16) << QString();
        QTest::newRow("truncated MP3") << u"cut.mp3"_s << QByteArray("made:cut-mp3") << QString();
        QTest::newRow("random bytes .mp3") << u"noise.mp3"_s << noise << QString();
        QTest::newRow("random bytes .wav") << u"noise.wav"_s << noise << QString();
        QTest::newRow("random bytes .ogg") << u"noise.ogg"_s << noise << QString();
        QTest::newRow("text file") << u"notes.mp3"_s << QByteArray("Это не музыка, а текст.\n").repeated(200) << QString();
        QTest::newRow("no decoder installed (MIDI)") << u"tune.mid"_s
            << QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x0c"
                          "\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00", 34)
            << u"missing"_s;
        // Refused before anything waits on them.
        QTest::newRow("named pipe") << u"pipe.mp3"_s << QByteArray("made:fifo") << u"is a named pipe"_s;
        QTest::newRow("socket") << u"socket.mp3"_s << QByteArray("made:socket") << u"is a socket"_s;
    }
    // Each bad file ends in the error box with a clear text; the next good
    // file plays.
    void badMedia()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        const QString path = m_dir.filePath(file);
        if (bytes == "made:cut-mp3") {
            QVERIFY(makeTone(path, 3.0, u"lamemp3enc ! id3v2mux"_s));
            QFile f(path);
            QVERIFY(f.resize(f.size() / 20));
        } else if (bytes == "made:fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (bytes == "made:socket") {
            QVERIFY(makeSocketFile(path));
        } else {
            QVERIFY(writeBytes(path, bytes));
        }
        xt::Player player;
        QVERIFY(player.openFile(path));
        // A name that is no file is refused before anything waits: the box
        // comes within half a second of the dialog's closing (openFile returns
        // once it has gone). Other files take the open's bounded wait.
        const bool refusedAtOnce = bytes == "made:fifo" || bytes == "made:socket";
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        QVERIFY(xt::waitFor([&] { return !player.errorBox().isEmpty(); }, 15000));
        qInfo("error box %lld ms after the dialog closed", sinceOpen.elapsed());
        if (refusedAtOnce)
            QVERIFY2(sinceOpen.elapsed() <= 500, qPrintable(u"error box after %1 ms"_s.arg(sinceOpen.elapsed())));
        QVERIFY(player.dismissErrorBox(says));
        // A clear text: a sentence of its own, not an error number, naming the file.
        const QString logged = player.errors().section(u"kavro: "_s, -1).trimmed();
        QVERIFY2(logged.size() > 10 && !logged.contains(u"Unknown error code"_s), qPrintable(logged));
        if (refusedAtOnce)
            QVERIFY2(logged.contains(u'"' + file + u'"'), qPrintable(logged));
        QVERIFY(answersAtOnce(player, "after the error box"));
        QVERIFY(player.openFile(m_tone));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 10));
        QVERIFY(answersAtOnce(player, "playing the next file"));
        QCOMPARE(player.process().state(), QProcess::Running);
    }

    // A video plays in a window of the program's own. Closing that window
    // the way a user does (the window manager's close request) stops playback
    // where it was, with no message; every later command answers at once, and
    // the next play shows the window again and goes on from there.
    void videoInItsOwnWindow()
    {
        const QString video = m_dir.filePath(u"clip.ogv"_s);
        QVERIFY(makeVideo(video, u"videotestsrc num-buffers=250 ! video/x-raw,width=320,height=240,framerate=25/1 "
                                 "! theoraenc ! oggmux"_s));
        xt::Player player;
        QVERIFY(player.openFile(video));
        // Nothing shows before playback starts.
        QThread::msleep(500); // time in which no window may appear
        QVERIFY(videoWindows(player).isEmpty());
        player.activate();
        player.keys(u"ctrl+p"_s);
        QString videoWindow;
        QVERIFY(xt::waitFor([&] {
            videoWindow = videoWindows(player).value(0);
            return !videoWindow.isEmpty();
        }, 10000));
        // Away from the player, whose gauge the test reads on the screen; the
        // window comes back there each time it shows again.
        xt::run(u"xdotool"_s, {u"windowmove"_s, u"--sync"_s, videoWindow, u"100"_s, u"300"_s});
        QVERIFY(barGrows(player, 60, 10000));
        if (!player.hasWindowManager())
            return;

        xt::closeWindow(videoWindow);
        QVERIFY(xt::waitFor([&] { return videoWindows(player).isEmpty(); }, 5000));
        QVERIFY(answersAtOnce(player, "the video window just closed"));
        QVERIFY(barComesToRest(player));
        const int stoppedAt = xt::gaugeBar(player.shot());
        QVERIFY2(stoppedAt > 60 && stoppedAt < kFullBar, qPrintable(QString::number(stoppedAt)));
        QVERIFY(player.errorBox().isEmpty());
        QVERIFY(!player.errors().contains(u"kavro:"_s));

        // Pause: stopped, so nothing, at once.
        player.activate();
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+h"_s});
        QVERIFY(answersAtOnce(player, "pause after the close"));
        QVERIFY(barHolds(player, 400));
        // Play: the window again, and on from where it stopped.
        player.activate();
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+p"_s});
        QVERIFY(xt::waitFor([&] { return !videoWindows(player).isEmpty(); }, 5000));
        QVERIFY(answersAtOnce(player, "play after the close"));
        QVERIFY(xt::geometry(videoWindows(player).value(0)).top() >= 300);
        QVERIFY(xt::gaugeBar(player.shot()) >= stoppedAt - 2);
        QVERIFY(barGrows(player, stoppedAt + 10));
        // Stop: the whole bar, at once.
        player.activate();
        const qint64 stopMs = keyToEffect(u"ctrl+s"_s, [&] { return xt::gaugeBar(player.shot()) == kFullBar; });
        QVERIFY2(stopMs >= 0 && stopMs <= 1000, qPrintable(QString::number(stopMs)));
        QVERIFY(answersAtOnce(player, "stop after the close"));
        QVERIFY(player.errorBox().isEmpty());

        // Closed again while playing, then the player itself: it ends at once.
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(xt::waitFor([&] { return !videoWindows(player).isEmpty(); }, 5000));
        xt::closeWindow(videoWindows(player).value(0));
        QVERIFY(xt::waitFor([&] { return videoWindows(player).isEmpty(); }, 5000));
        QElapsedTimer quitting;
        quitting.start();
        xt::closeWindow(player.window());
        QVERIFY(player.waitExit(5000));
        QVERIFY2(quitting.elapsed() <= 1000, qPrintable(QString::number(quitting.elapsed())));
        QCOMPARE(player.process().exitCode(), 0);
        qInfo("video window closed: pause answered, play reopened, stop took %lld ms, quit took %lld ms", stopMs,
              quitting.elapsed());
    }

    // The video's window as the desktop sees it: titled with the file's name
    // and the program's, the program's icon and class, transient for the
    // player (no task-bar entry of its own), the picture's own size, the
    // pattern's colours where the pattern has them; the player keeps the
    // keyboard when it appears. A file with sound only never shows one.
    void videoWindowLooks()
    {
        xt::Player player;
        QVERIFY(player.openFile(m_tone));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 20));
        QVERIFY(videoWindows(player).isEmpty());

        const QString video = smpteVideo();
        QVERIFY(player.openFile(video));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QString id;
        QVERIFY(xt::waitFor([&] { return !(id = videoWindows(player).value(0)).isEmpty(); }, 10000));
        QCOMPARE(xt::run(u"xdotool"_s, {u"getwindowname"_s, id}).trimmed(), u"smpte.webm \u2014 Kavro"_s);
        QCOMPARE(xt::geometry(id).size(), QSize(320, 180));
        QCOMPARE(xt::property(id, u"WM_CLASS"_s), xt::property(player.window(), u"WM_CLASS"_s));
        QVERIFY(xt::property(id, u"WM_TRANSIENT_FOR"_s).endsWith(
            u"0x"_s + QString::number(player.window().toLongLong(), 16)));
        QVERIFY(xt::property(id, u"_NET_WM_ICON"_s).contains(u"52 x 48"_s));
        if (player.hasWindowManager()) {
            // The player still has the keyboard: its own shortcut answers.
            QCOMPARE(xt::run(u"xdotool"_s, {u"getactivewindow"_s}).trimmed(), player.window());
            QVERIFY(xt::property({}, u"_NET_CLIENT_LIST"_s).contains(
                u"0x"_s + QString::number(id.toLongLong(), 16)));
        }
        QVERIFY(xt::waitFor([&] { return showsBars(xt::screenshot().copy(xt::geometry(id))); }, 5000));
        QVERIFY(player.errorBox().isEmpty());
    }

    // A large video's window, at its first showing, leaves the player
    // uncovered where the screen has room: below it here (with no window
    // manager, a new window would come at the top left, over the player).
    void videoWindowLeavesThePlayerUncovered()
    {
        const QString video = m_dir.filePath(u"large.ogv"_s);
        QVERIFY(makeVideo(video, u"videotestsrc num-buffers=50 ! video/x-raw,width=1280,height=720,framerate=25/1 "
                                 "! theoraenc ! oggmux"_s));
        xt::Player player;
        xt::run(u"xdotool"_s, {u"windowmove"_s, u"--sync"_s, player.window(), u"60"_s, u"40"_s});
        QVERIFY(xt::waitFor([&] { return player.geometry().top() < 200; }, 3000));
        QVERIFY(player.openFile(video));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QString id;
        QVERIFY(xt::waitFor([&] { return !(id = videoWindows(player).value(0)).isEmpty(); }, 10000));
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == QSize(960, 540); }, 3000));
        const QRect shown = xt::geometry(id), under = player.geometry();
        QVERIFY2(!shown.intersects(under) && shown.top() >= under.bottom(),
                 qPrintable(u"video window at %1,%2 %3x%4, player at %5,%6 %7x%8"_s.arg(shown.x()).arg(shown.y())
                                .arg(shown.width()).arg(shown.height()).arg(under.x()).arg(under.y())
                                .arg(under.width()).arg(under.height())));
    }

    // Resized to another shape, the picture keeps its own, with black bars,
    // also while paused; double-click and F11 fill the screen with it, Esc
    // gives the earlier size back; the player's shortcuts work in the window.
    void videoWindowResizeFullScreenKeys()
    {
        xt::Player player;
        if (!player.hasWindowManager())
            QSKIP("full screen and resizing are the window manager's");
        QVERIFY(player.openFile(smpteVideo()));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QString id;
        QVERIFY(xt::waitFor([&] { return !(id = videoWindows(player).value(0)).isEmpty(); }, 10000));
        const QSize first = xt::geometry(id).size();
        // Away from the player, whose gauge the test reads on the screen.
        const auto moveAway = [&] { xt::run(u"xdotool"_s, {u"windowmove"_s, u"--sync"_s, id, u"100"_s, u"300"_s}); };
        moveAway();

        // Ctrl+H in the video window pauses: the bar holds; the picture is
        // drawn again at each new size while paused.
        QVERIFY(xt::activateWindow(id));
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+h"_s});
        QVERIFY(barComesToRest(player));
        QVERIFY(barHolds(player));
        xt::run(u"xdotool"_s, {u"windowsize"_s, id, u"600"_s, u"180"_s});
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == QSize(600, 180); }, 5000));
        QVERIFY(xt::waitFor([&] { return pillarBoxed(xt::screenshot().copy(xt::geometry(id)), 320); }, 5000));
        xt::run(u"xdotool"_s, {u"windowsize"_s, id, u"320"_s, u"400"_s});
        QVERIFY(xt::waitFor([&] { return letterBoxed(xt::screenshot().copy(xt::geometry(id)), 180); }, 5000));
        xt::run(u"xdotool"_s, {u"windowsize"_s, id, QString::number(first.width()), QString::number(first.height())});
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == first; }, 5000));
        moveAway();

        // Ctrl+P resumes from the video window; F1 opens the about window.
        QVERIFY(xt::activateWindow(id));
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+p"_s});
        QVERIFY(barGrows(player, xt::gaugeBar(player.shot()) + 5));
        QVERIFY(xt::activateWindow(id));
        xt::run(u"xdotool"_s, {u"key"_s, u"F1"_s});
        const qint64 pid = player.process().processId();
        QVERIFY(!xt::waitWindow(kAbout, pid, 5000).isEmpty());
        xt::closeWindow(xt::findWindows(kAbout, pid).value(0));
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kAbout, pid).isEmpty(); }, 5000));

        // Full screen by F11 and by a double-click; Esc and a double-click leave it.
        const QSize screen = xt::screenshot().size();
        const auto fills = [&] { return xt::geometry(id).size() == screen; };
        QVERIFY(xt::activateWindow(id));
        xt::run(u"xdotool"_s, {u"key"_s, u"F11"_s});
        QVERIFY(xt::waitFor(fills, 5000));
        QVERIFY(xt::property(id, u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_FULLSCREEN"_s));
        QVERIFY(xt::waitFor([&] { return letterBoxed(xt::screenshot(), screen.width() * 180 / 320); }, 5000));
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == first; }, 5000));
        const QRect g = xt::geometry(id);
        xt::mouseMoveTo(g.center());
        xt::run(u"xdotool"_s, {u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s});
        QVERIFY(xt::waitFor(fills, 5000));
        xt::run(u"xdotool"_s, {u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s});
        QVERIFY(xt::waitFor([&] { return xt::geometry(id).size() == first; }, 5000));
        QVERIFY(player.errorBox().isEmpty());
    }
    // The sound server dies while a file plays: the device stops where the
    // sound stopped, the classic bar shows it stopped, the error box says the
    // sound output was lost; play says at once that there is no output while
    // the server is gone, and goes on from the same place once it is back.
    // An element of the pipeline stops answering for good (a sound sink of
    // the test's own that blocks on its first samples, found through the
    // plug-in path this test gives the player): the stop answers at once and
    // the player keeps answering keys; once the bound has run out the user is
    // told, once; another file plays, and the exit takes under a second.
    void stuckPipeline()
    {
        QTemporaryDir registry;
        xt::Player player({}, {u"GST_PLUGIN_PATH="_s + QStringLiteral(KAVRO_STALL_PLUGIN_DIR),
                               u"GST_REGISTRY="_s + registry.filePath(u"registry.bin"_s)});
        QVERIFY(player.openFile(m_long));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QThread::msleep(500); // the sink has had its first samples and stopped answering
        QElapsedTimer sinceStop;
        sinceStop.start();
        player.keys(u"ctrl+s"_s);
        QVERIFY(answersAtOnce(player, "after a stuck stop"));
        const qint64 afterStop = sinceStop.elapsed();
        QVERIFY(answersAtOnce(player, "while the stuck pipeline is waited for"));
        QVERIFY(xt::waitFor([&] { return !player.errorBox().isEmpty(); }, Media::WaitBoundMs + 5000));
        const qint64 toMessage = sinceStop.elapsed();
        QVERIFY(player.dismissErrorBox(u"The media device did not respond"_s));
        QVERIFY(player.errorBox().isEmpty());
        // Another file plays (the sink is chosen anew, but the stalled one is
        // still preferred: the open works and the player still answers).
        QVERIFY(player.openFile(m_tone));
        QVERIFY(answersAtOnce(player, "after the next open"));
        player.activate();
        QElapsedTimer sinceExit;
        sinceExit.start();
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"shift+Delete"_s});
        QVERIFY2(player.waitExit(5000), "the player did not end");
        const qint64 exitMs = sinceExit.elapsed();
        QVERIFY2(exitMs < 1000, qPrintable(u"exit took %1 ms"_s.arg(exitMs)));
        qInfo("stuck pipeline: answered F1 %lld ms after the stop began; told after %lld ms; exit in %lld ms",
              afterStop, toMessage, exitMs);
    }

    void soundOutputLost()
    {
        SoundServer server;
        QVERIFY2(server.start(), qPrintable(server.log()));
        xt::Player player({}, {server.environment()});
        QVERIFY(player.openFile(m_long));
        player.activate();
        player.keys(u"ctrl+i"_s); // the classic view: its bar shows the device's state
        QVERIFY(xt::waitFor([&] { return classicBarShown(player.shot()); }, 3000));
        const QPoint barPlay(15 + 14, 44);
        clickAt(player, barPlay);
        QVERIFY(barGrows(player, 60, 10000));
        QVERIFY2(xt::waitFor([&] { return server.streams() == 1; }, 5000), qPrintable(server.log()));
        QVERIFY(xt::waitFor([&] {
            const QImage s = player.shot();
            return !barButtonEnabled(s, 0) && barButtonEnabled(s, 1) && barButtonEnabled(s, 2);
        }, 3000));

        const int before = xt::gaugeBar(player.shot());
        QElapsedTimer sinceLoss;
        server.kill();
        sinceLoss.start();
        QVERIFY(xt::waitFor([&] { return !player.errorBox().isEmpty(); }, 5000));
        const qint64 toMessage = sinceLoss.elapsed();
        QVERIFY2(toMessage <= 500, qPrintable(u"error box %1 ms after the loss"_s.arg(toMessage)));
        QVERIFY(player.dismissErrorBox(u"The sound output was lost"_s));
        // Stopped where the sound stopped (20 s over the bar: 23 px a second).
        const QImage stopped = player.shot();
        const int held = xt::gaugeBar(stopped);
        QVERIFY2(held >= before - 2 && held <= before + 12, qPrintable(u"%1 then %2"_s.arg(before).arg(held)));
        QVERIFY(barButtonEnabled(stopped, 0) && !barButtonEnabled(stopped, 1) && !barButtonEnabled(stopped, 2));
        QVERIFY(barHolds(player, 500));
        QVERIFY(answersAtOnce(player, "after the loss"));

        // No server: play answers at once with a clear error and stays put.
        player.activate();
        QElapsedTimer sincePlay;
        sincePlay.start();
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+p"_s});
        QVERIFY(xt::waitFor([&] { return !player.errorBox().isEmpty(); }, 5000));
        const qint64 noOutputMs = sincePlay.elapsed();
        QVERIFY2(noOutputMs <= 500, qPrintable(u"error box %1 ms after play"_s.arg(noOutputMs)));
        QVERIFY(player.dismissErrorBox(u"No sound output is available"_s));
        QVERIFY(qAbs(xt::gaugeBar(player.shot()) - held) <= 1);
        QVERIFY(answersAtOnce(player, "after play without a server"));

        // The server is back: the bar's play goes on from the same place, and
        // the stream is on the server again.
        QVERIFY2(server.start(), qPrintable(server.log()));
        player.activate();
        xt::mouseMoveTo(player.at(barPlay.x(), barPlay.y()));
        sincePlay.restart();
        xt::run(u"xdotool"_s, {u"click"_s, u"1"_s});
        QVERIFY2(xt::waitFor([&] { return server.streams() == 1; }, 5000), qPrintable(server.log()));
        const qint64 toRecovery = sincePlay.elapsed();
        QVERIFY(xt::gaugeBar(player.shot()) >= held - 2);
        QVERIFY(barGrows(player, held + 20));
        QVERIFY(player.errorBox().isEmpty());
        QVERIFY(answersAtOnce(player, "playing again"));
        qInfo("sound output lost: error box %lld ms after the loss; play without a server answered in %lld ms; "
              "with the server back, its stream %lld ms after play",
              toMessage, noOutputMs, toRecovery);
    }

    // The sound server goes away while the player is paused: nothing is told
    // then, nor when it comes back on the same socket; one play goes on from
    // where the file was paused, at once, with no box.
    void soundServerBackWhilePaused()
    {
        SoundServer server;
        QVERIFY2(server.start(), qPrintable(server.log()));
        xt::Player player({}, {server.environment()});
        QVERIFY(player.openFile(m_long));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 30, 10000));
        player.activate();
        player.keys(u"ctrl+h"_s); // the pause command
        QVERIFY(barComesToRest(player));
        const int held = xt::gaugeBar(player.shot());
        QVERIFY2(xt::waitFor([&] { return server.streams() == 1; }, 5000), qPrintable(server.log()));

        server.kill();
        QVERIFY(barHolds(player, 500));
        QVERIFY2(server.start(), qPrintable(server.log()));
        QVERIFY(barHolds(player, 300));
        QVERIFY(player.errorBox().isEmpty());

        player.activate();
        QElapsedTimer sincePlay;
        sincePlay.start();
        xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+p"_s});
        // 20 s over the bar: 23 px a second.
        int lowest = held;
        QVERIFY2(xt::waitFor([&] {
                     const int bar = xt::gaugeBar(player.shot());
                     lowest = std::min(lowest, bar);
                     return bar > held + 2;
                 }, 3000),
                 qPrintable(u"held at %1, now %2; %3"_s.arg(held).arg(xt::gaugeBar(player.shot())).arg(player.errorBox())));
        const qint64 toGrowing = sincePlay.elapsed();
        QVERIFY2(lowest >= held - 1, qPrintable(u"held at %1, then %2"_s.arg(held).arg(lowest)));
        QVERIFY2(xt::gaugeBar(player.shot()) <= held + 2 + 23 * int(sincePlay.elapsed() / 1000 + 1),
                 qPrintable(QString::number(xt::gaugeBar(player.shot()))));
        QVERIFY(server.streams() == 1);
        QVERIFY(barGrows(player, held + 20));
        QVERIFY(player.errorBox().isEmpty());
        QVERIFY(!player.errors().contains(u"kavro:"_s));
        QVERIFY(answersAtOnce(player, "playing again"));
        qInfo("sound server back while paused: the bar grows %lld ms after play", toGrowing);
    }

    // --- nothing stored between runs ---------------------------------------------

    // The private folders of running players (Qt's settings of each run) in a
    // temporary folder.
    static QStringList settingsFolders(const QString &tmp)
    {
        return QDir(tmp).entryList({u"kavro-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }


    void nothingStored_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::newRow("fresh home") << false;
        QTest::newRow("home with Qt's file dialog settings of another run") << true;
    }
    // A run with a fresh home and fresh XDG folders that opens a file, plays
    // it and quits creates nothing in the configuration, data and state
    // folders, and reads nothing there: the open dialog's Back key does not
    // lead to the folder that Qt's settings of another run name. Qt's settings
    // of the run live in a folder of its own, gone when the run ends.
    void nothingStored()
    {
        QFETCH(bool, seeded);
        QTemporaryDir base;
        const QString config = base.filePath(u"config"_s), data = base.filePath(u"data"_s),
                      state = base.filePath(u"state"_s), tmp = base.filePath(u"tmp"_s),
                      work = base.filePath(u"work"_s), elsewhere = base.filePath(u"elsewhere"_s),
                      runtime = base.filePath(u"runtime"_s);
        for (const QString &dir : {config, data, state, tmp, work, elsewhere, runtime, base.filePath(u"home"_s)})
            QVERIFY(QDir().mkpath(dir));
        // A runtime folder as the desktop makes it: the user's alone.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::copy(m_tone, work + u"/here.wav"_s));
        QByteArray seed;
        if (seeded) {
            seed = "[FileDialog]\nhistory=" + QUrl::fromLocalFile(elsewhere).toEncoded()
                   + "\nlastVisited=" + QUrl::fromLocalFile(elsewhere).toEncoded() + "\nviewMode=Detail\n";
            QVERIFY(writeBytes(config + u"/QtProject.conf"_s, seed));
        }
        // Library caches may stay: they go where this test's own go.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        xt::Player player({},
                          {u"HOME="_s + base.filePath(u"home"_s), u"XDG_CONFIG_HOME="_s + config,
                           u"XDG_DATA_HOME="_s + data, u"XDG_STATE_HOME="_s + state, u"XDG_CACHE_HOME="_s + cache,
                           u"TMPDIR="_s + tmp, u"XDG_RUNTIME_DIR="_s + runtime},
                          work);
        QVERIFY(!player.window().isEmpty());
        // A name without a folder, typed after the dialog's Back key: the
        // dialog has been nowhere before, so it stays where it starts and
        // takes the file, which then plays.
        QVERIFY(player.openFile(u"here.wav"_s, u"alt+Left"_s));
        player.activate();
        player.keys(u"ctrl+p"_s);
        QVERIFY(barGrows(player, 10));
        // The dialog once more, closed without a file.
        player.keys(u"Insert"_s);
        QVERIFY(!xt::waitWindow(kOpenDialog, player.process().processId()).isEmpty());
        xt::run(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kOpenDialog, player.process().processId()).isEmpty(); }));
        player.activate();
        player.keys(u"shift+Delete"_s);
        QVERIFY(player.waitExit());
        QCOMPARE(player.process().exitCode(), 0);

        QCOMPARE(filesUnder(data), QStringList());
        QCOMPARE(filesUnder(state), QStringList());
        if (seeded) {
            QCOMPARE(filesUnder(config), QStringList{config + u"/QtProject.conf"_s});
            QFile file(config + u"/QtProject.conf"_s);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), seed);
        } else {
            QCOMPARE(filesUnder(config), QStringList());
        }
        QCOMPARE(filesUnder(tmp), QStringList());
        // The run's own folder was in the runtime folder, and went with the
        // run (the sound server's client keeps its own folder there).
        QCOMPARE(settingsFolders(runtime), QStringList());
    }

    void settingsFolderGoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM with the open dialog shown") << int(SIGTERM);
        QTest::newRow("SIGHUP with the open dialog shown") << int(SIGHUP);
    }
    // Two players at once have a settings folder each; one ended by a signal
    // while its open dialog shows removes its own and leaves the other's.
    void settingsFolderGoes()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        xt::Player first({}, {u"XDG_RUNTIME_DIR="_s + tmp.path()});
        xt::Player second({}, {u"XDG_RUNTIME_DIR="_s + tmp.path()});
        QVERIFY(!first.window().isEmpty() && !second.window().isEmpty());
        QCOMPARE(settingsFolders(tmp.path()).size(), 2);
        first.activate();
        first.keys(u"Insert"_s);
        QVERIFY(!xt::waitWindow(kOpenDialog, first.process().processId()).isEmpty());
        ::kill(pid_t(first.process().processId()), signal);
        QVERIFY(first.waitExit());
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process().exitCode(), 0);
        QCOMPARE(settingsFolders(tmp.path()).size(), 1);
        second.activate();
        second.keys(u"shift+Delete"_s);
        QVERIFY(second.waitExit());
        QCOMPARE(filesUnder(tmp.path()), QStringList());
    }

    // Runs ended without their end (SIGKILL) leave their folders; the next
    // start removes those, and only those: a running player keeps its own.
    void killedRunsFoldersGo()
    {
        QTemporaryDir tmp;
        const QStringList env{u"XDG_RUNTIME_DIR="_s + tmp.path()};
        xt::Player running({}, env);
        QVERIFY(!running.window().isEmpty());
        const QStringList own = settingsFolders(tmp.path());
        QCOMPARE(own.size(), 1);
        {
            xt::Player a({}, env), b({}, env), c({}, env);
            for (xt::Player *killed : {&a, &b, &c}) {
                QVERIFY(!killed->window().isEmpty());
                ::kill(pid_t(killed->process().processId()), SIGKILL);
                QVERIFY(killed->waitExit());
            }
        }
        QCOMPARE(settingsFolders(tmp.path()).size(), 4);
        xt::Player next({}, env);
        QVERIFY(!next.window().isEmpty());
        const QStringList left = settingsFolders(tmp.path());
        QCOMPARE(left.size(), 2);
        QVERIFY(left.contains(own.constFirst()));
        for (xt::Player *p : {&running, &next}) {
            p->activate();
            p->keys(u"shift+Delete"_s);
            QVERIFY(p->waitExit());
        }
        QCOMPARE(filesUnder(tmp.path()), QStringList());
    }

    // --- a screen at scale 2 -----------------------------------------------------

    void doubleScale()
    {
        xt::Player player({}, {u"QT_SCALE_FACTOR=2"_s});
        QVERIFY(!player.window().isEmpty());
        QTRY_COMPARE(player.geometry().size(), QSize(1280, 140));
        // Designed at x = 28, it would run off a screen as wide as itself: it
        // is moved just inside.
        const QStringList display = xt::run(u"xdotool"_s, {u"getdisplaygeometry"_s}).split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(display.size(), 2);
        const QRect screen(0, 0, display[0].toInt(), display[1].trimmed().toInt());
        QTRY_VERIFY2(screen.contains(player.geometry()), qPrintable(u"%1,%2 %3x%4"_s.arg(player.geometry().x())
                                                                       .arg(player.geometry().y())
                                                                       .arg(player.geometry().width())
                                                                       .arg(player.geometry().height())));
        const QImage play = picture(u"play_normal@2x.bmp"_s);
        auto crisp = [&] {
            const QImage shot = player.shot();
            for (int y = 4; y < 48; ++y)
                for (int x = 4; x < 58; ++x)
                    if (shot.pixel(144 + x, 64 + y) != play.pixel(x, y))
                        return false;
            return true;
        };
        QVERIFY(xt::waitFor(crisp, 5000));
    }
};

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
