// The web page windows end to end: the real program on a real X server, its
// fixed page addresses answered by a local proxy (http_proxy). What the
// problem-report page, loaded unseen at every start, may do on the desktop;
// its dialogs once the window is shown; the processor time its page takes
// once the window is closed; and the windows on small screens.
#include "../common/files.h"
#include "../common/httpserver.h"
#include "../common/ownscreen.h"
#include "../common/proctree.h"
#include "../common/version.h"
#include "../common/xtools.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kAbout = u"О программе: Kavro версия "_s + versionText();
const QString kReport = u"Сообщение об ошибке в программе Kavro"_s;
const QString kReportPage = u"http://kavro.example/index/0-6"_s;
const QString kAlert = u"Javascript Alert - "_s + kReportPage;

// Script for a page: tell(what) reports to the server by asking for /told/<what>.
const QByteArray kTell = "function tell(what) { var r = new XMLHttpRequest();"
                         " r.open('GET', '/told/' + encodeURIComponent(what), false); r.send(); }\n";


// The windows of the program that the window manager manages, other than the player.
QStringList otherWindows(xt::Player &player)
{
    QStringList ids;
    const QString pid = QString::number(player.process().processId());
    for (const QString &id : xt::clientList())
        if (xt::property(id, u"_NET_WM_PID"_s).endsWith(u" "_s + pid) && id.toULongLong(nullptr, 16) != player.window().toULongLong())
            ids << xt::run(u"xdotool"_s, {u"getwindowname"_s, id}).trimmed() + u" ("_s + id + u")"_s;
    return ids;
}

// The window `id` belongs to (WM_TRANSIENT_FOR), as a number (0: none).
qulonglong transientFor(const QString &id)
{
    const QString out = xt::property(id, u"WM_TRANSIENT_FOR"_s);
    const auto m = QRegularExpression(u"0x[0-9a-f]+"_s).match(out);
    return m.hasMatch() ? m.captured(0).toULongLong(nullptr, 16) : 0;
}

// The frame the window manager draws around `id`: its window with the frame extents.
QRect frameOf(const QString &id)
{
    QRect r = xt::geometry(id);
    const auto m = QRegularExpression(u"= (\\d+), (\\d+), (\\d+), (\\d+)"_s).match(xt::property(id, u"_NET_FRAME_EXTENTS"_s));
    if (m.hasMatch())
        r.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    return r;
}

} // namespace

class TestWebE2E : public QObject
{
    Q_OBJECT
    // Run on a screen of 800x600 as test_web_e2e_small_screen, and there only.
    Q_CLASSINFO("screenOfTheirOwn", "windowsFitASmallScreen")
    TestHttpServerThread m_server;

    // The player with its pages' addresses answered by this test's server, a
    // home folder and a working directory of its own.
    std::unique_ptr<xt::Player> start(const QString &home, const QString &cwd)
    {
        return std::make_unique<xt::Player>(
            QStringList{},
            QStringList{u"http_proxy="_s + m_server->base(), u"no_proxy="_s, u"HOME="_s + home,
                        // Library caches (GStreamer's plug-in registry) may be
                        // kept; they go where this test's own go, not to the home.
                        u"XDG_CACHE_HOME="_s + QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                        // The browser takes a proxy from the environment only
                        // when no desktop of its acquaintance names its own.
                        u"XDG_CURRENT_DESKTOP="_s, u"DESKTOP_SESSION="_s, u"KDE_FULL_SESSION="_s},
            cwd);
    }

    // Whether the player answers F1 at once: the about window within half a
    // second (closed again afterwards).
    static bool answersAtOnce(xt::Player &player, const char *what)
    {
        return xt::answersAtOnce(player, kAbout, what);
    }

    // Whether, over `ms`, no window of the program shows besides the player.
    static bool nothingElseShows(xt::Player &player, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (const QStringList others = otherWindows(player); !others.isEmpty()) {
                qWarning("after %lld ms: %s", timer.elapsed(), qPrintable(others.join(u", "_s)));
                return false;
            }
            QThread::msleep(100);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("KAVRO_NO_WM") == u"1"_s)
            QSKIP("needs a window manager: windows are told by its client list");
    }

    void unseenReportPage_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("asked"); // what shows that the page asked
        QTest::newRow("alerts and a prompt")
            << QByteArray("200 OK") << QByteArray("Content-Type: text/html\r\n")
            << TestHttpServer::scriptPage(kTell + "for (var i = 0; i < 5; ++i) alert('Alert ' + i);"
                                                  "tell('prompt-' + prompt('Your name?', 'x'));")
            << u"/told/prompt-null"_s;
        QTest::newRow("a download") << QByteArray("302 Found") << QByteArray("Location: /files/..%2F..%2F.bashrc\r\n")
                                    << QByteArray() << u"/files/..%2F..%2F.bashrc"_s;
    }
    // The problem-report page, requested hidden at start, raises dialogs or
    // starts a download: nothing shows besides the player, the player
    // answers at once and ends normally, and nothing is written.
    void unseenReportPage()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(QString, asked);
        m_server->setAnswer(u"/index/0-6"_s, status, headers, body);
        QTemporaryDir home, cwd;
        const int before = m_server->count(asked);
        auto player = start(home.path(), cwd.path());
        QVERIFY(!player->window().isEmpty());
        QVERIFY(nothingElseShows(*player, 8000));
        // The page did ask, through the proxy.
        QCOMPARE(m_server->count(asked), before + 1);
        QVERIFY(answersAtOnce(*player, "after the unseen page"));
        player->activate();
        player->keys(u"shift+Delete"_s);
        QVERIFY(player->waitExit());
        QCOMPARE(player->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(player->process().exitCode(), 0);
        QCOMPARE(filesUnder(home.path()), QStringList());
        QCOMPARE(filesUnder(cwd.path()), QStringList());
    }

    // With the report window shown, its page's alerts belong to that window:
    // closing it with an alert up closes it at once (the player answers
    // right after), the hidden page then gets none, and the fourth alert in a
    // row is not shown.
    void shownReportPage()
    {
        m_server->setAnswer(u"/index/0-6"_s, "200 OK", "Content-Type: text/html\r\n",
                            TestHttpServer::scriptPage(kTell + "for (var i = 0; i < 5; ++i) alert('Alert ' + i);"
                                                               "prompt('Your name?', 'x');"
                                                               "setInterval(function () { alert('Tick'); tell('tick'); }, 700);"));
        QTemporaryDir home, cwd;
        auto player = start(home.path(), cwd.path());
        QVERIFY(!player->window().isEmpty());
        const qint64 pid = player->process().processId();
        // Unseen, the page rests once loaded: its timer waits.
        QVERIFY(xt::waitFor([&] { return m_server->count(u"/index/0-6"_s) >= 1; }, 20000));
        QThread::msleep(3000);
        int ticks = m_server->count(u"/told/tick"_s);
        QVERIFY2(ticks <= 1, qPrintable(u"%1 ticks"_s.arg(ticks)));
        QThread::msleep(2000);
        QCOMPARE(m_server->count(u"/told/tick"_s), ticks);
        QVERIFY(otherWindows(*player).isEmpty());

        player->activate();
        player->keys(u"ctrl+e"_s);
        QString report = xt::waitWindow(kReport, pid);
        QVERIFY(!report.isEmpty());
        QString alert = xt::waitWindow(kAlert, pid, 5000);
        QVERIFY(!alert.isEmpty());
        QCOMPARE(transientFor(alert), report.toULongLong());
        QElapsedTimer closing;
        closing.start();
        xt::closeWindow(report);
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kReport, pid).isEmpty() && xt::findWindows(kAlert, pid).isEmpty(); }, 5000));
        QVERIFY2(closing.elapsed() <= 500, qPrintable(u"closed after %1 ms"_s.arg(closing.elapsed())));
        QVERIFY(answersAtOnce(*player, "after closing the report window with an alert up"));
        // Hidden again, the page rests and gets nothing.
        QThread::msleep(1000);
        ticks = m_server->count(u"/told/tick"_s);
        QThread::msleep(3000);
        QCOMPARE(m_server->count(u"/told/tick"_s), ticks);
        QVERIFY(otherWindows(*player).isEmpty());

        // Shown again: the second and third alert in a row show, the fourth does not.
        player->activate();
        player->keys(u"ctrl+e"_s);
        report = xt::waitWindow(kReport, pid);
        QVERIFY(!report.isEmpty());
        for (int n = 2; n <= 3; ++n) {
            alert = xt::waitWindow(kAlert, pid, 5000);
            QVERIFY2(!alert.isEmpty(), qPrintable(u"alert %1"_s.arg(n)));
            QCOMPARE(transientFor(alert), report.toULongLong());
            xt::activateAndKey(alert, u"Return"_s);
            QVERIFY(xt::waitFor([&] { return xt::findWindows(kAlert, pid).isEmpty(); }, 5000));
        }
        ticks = m_server->count(u"/told/tick"_s);
        QVERIFY(xt::waitFor([&] {
            return !xt::findWindows(kAlert, pid).isEmpty() || m_server->count(u"/told/tick"_s) >= ticks + 3;
        }, 10000));
        QCOMPARE(xt::findWindows(kAlert, pid), QStringList());
        xt::closeWindow(report);
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kReport, pid).isEmpty(); }, 5000));
        player->activate();
        player->keys(u"shift+Delete"_s);
        QVERIFY(player->waitExit());
        QVERIFY2(player->process().exitCode() == 0, qPrintable(player->errors().right(3000)));
    }

    // A page in an endless script loop (the problem report's, shown) takes a
    // core; once its window is closed the page rests, and from 3 s after
    // closing, over 5 s, the program with its engine processes takes under
    // 2% of a core. The program still ends normally, its engine processes with it.
    void closedReportWindowRests()
    {
        m_server->setAnswer(u"/index/0-6"_s, "200 OK", "Content-Type: text/html\r\n",
                            TestHttpServer::scriptPage(kTell + "tell('loaded'); setTimeout(function () { while (true) {} }, 300);"));
        QTemporaryDir home, cwd;
        const int loads = m_server->count(u"/told/loaded"_s);
        auto player = start(home.path(), cwd.path());
        QVERIFY(!player->window().isEmpty());
        const qint64 pid = player->process().processId();
        QVERIFY(xt::waitFor([&] { return m_server->count(u"/told/loaded"_s) > loads; }, 20000));
        player->activate();
        player->keys(u"ctrl+e"_s);
        const QString report = xt::waitWindow(kReport, pid);
        QVERIFY(!report.isEmpty());
        QThread::msleep(2000);
        ProcessTree before = ProcessTree::of(pid);
        QThread::msleep(2000);
        const double shown = ProcessTree::cpu(before, ProcessTree::of(pid), 2000);
        xt::closeWindow(report);
        QVERIFY(xt::waitFor([&] { return xt::findWindows(kReport, pid).isEmpty(); }, 5000));
        QThread::msleep(3000);
        before = ProcessTree::of(pid);
        QElapsedTimer timer;
        timer.start();
        QThread::msleep(5000);
        const ProcessTree after = ProcessTree::of(pid);
        const double closed = ProcessTree::cpu(before, after, timer.elapsed());
        qInfo("CPU of a core, the program and its engine processes: shown %.1f%%; from 3 s after closing, over 5 s: %.1f%%",
              shown, closed);
        QVERIFY2(shown > 50, qPrintable(u"%1%"_s.arg(shown)));
        QVERIFY2(closed < 2, qPrintable(u"%1%"_s.arg(closed)));
        player->activate();
        player->keys(u"shift+Delete"_s);
        QVERIFY(player->waitExit());
        QCOMPARE(player->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(player->process().exitCode(), 0);
        // None of its engine processes is left, stopped or not.
        QVERIFY(xt::waitFor([&] {
            for (const qint64 p : after.pids)
                if (processAlive(p))
                    return false;
            return true;
        }, 10000));
    }

    // The problem-report page rests from the start (its renderer stopped);
    // a program killed meanwhile leaves none of its processes behind, stopped
    // or not.
    void killedProgramLeavesNoStoppedRenderer()
    {
        m_server->setAnswer(u"/index/0-6"_s, "200 OK", "Content-Type: text/html\r\n", TestHttpServer::scriptPage(kTell + "tell('loaded');"));
        QTemporaryDir home, cwd;
        const int loads = m_server->count(u"/told/loaded"_s);
        auto player = start(home.path(), cwd.path());
        QVERIFY(!player->window().isEmpty());
        const qint64 pid = player->process().processId();
        QVERIFY(xt::waitFor([&] { return m_server->count(u"/told/loaded"_s) > loads; }, 20000));
        // Resting: one of its processes is stopped.
        const auto stoppedOnes = [](const QList<qint64> &pids) {
            int n = 0;
            for (const qint64 p : pids) {
                QFile stat(u"/proc/%1/stat"_s.arg(p));
                if (stat.open(QIODevice::ReadOnly)) {
                    const QByteArray line = stat.readAll();
                    n += line.mid(line.lastIndexOf(')') + 2, 1) == "T";
                }
            }
            return n;
        };
        QList<qint64> pids;
        QVERIFY(xt::waitFor([&] { return stoppedOnes(pids = ProcessTree::of(pid).pids) == 1; }, 10000));
        player->process().kill();
        QVERIFY(player->waitExit());
        QVERIFY(xt::waitFor([&] {
            for (const qint64 p : pids)
                if (processAlive(p))
                    return false;
            return true;
        }, 10000));
    }

private:
    // The windows' rows for one screen, its size and the program's scale.
    static void windowRows(QSize screen, const QString &scale, const char *tag)
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client"); // as designed (the update window's with its menu bar)
        const struct
        {
            const char *name, *keys;
            QString caption;
            QSize client;
        } windows[] = {
            {"problem report", "ctrl+e", kReport, {729, 623}},
            {"donations", "F10", u"Пожертвования в Kavro Software"_s, {882, 601}},
            {"update check", "ctrl+u", u"Проверить наличие обновлений на Kavro Update"_s, {423, 365}},
            {"about", "F1", kAbout, {614, 336}},
        };
        for (const auto &w : windows)
            QTest::addRow("%s: %s", tag, w.name) << screen << scale << QString::fromLatin1(w.keys) << w.caption << w.client;
    }

private Q_SLOTS:
    // Each window's frame lies inside the screen; a window larger than the
    // screen's free area is limited to it, one that fits keeps its size. On
    // the screen of the whole test's run, at scale 1.75; and on a screen of
    // 800x600, run as test_web_e2e_small_screen.
    void windowsFitTheScreen_data() { windowRows(QSize(1280, 1024), u"1.75"_s, "1280x1024 at 1.75"); }
    void windowsFitTheScreen() { windowsFit(); }
    void windowsFitASmallScreen_data() { windowRows(QSize(800, 600), u"1"_s, "800x600"); }
    void windowsFitASmallScreen() { windowsFit(); }

private:
    void windowsFit()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(QString, keys);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        const QStringList size = xt::run(u"xdotool"_s, {u"getdisplaygeometry"_s}).split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(size.size() == 2 && QSize(size[0].toInt(), size[1].trimmed().toInt()) == screen,
                 "needs another screen: run windowsFitASmallScreen as test_web_e2e_small_screen (KAVRO_XVFB_SCREEN)");
        QTemporaryDir home, cwd;
        xt::Player player({}, {u"QT_SCALE_FACTOR="_s + scale, u"HOME="_s + home.path()}, cwd.path());
        QVERIFY(!player.window().isEmpty());
        player.activate();
        player.keys(keys);
        const QString id = xt::waitWindow(caption, player.process().processId());
        QVERIFY(!id.isEmpty());
        const QRect area(QPoint(0, 0), screen);
        const double factor = scale.toDouble();
        const QSize designed(qRound(client.width() * factor), qRound(client.height() * factor));
        // The frame is known once the window manager has framed the window,
        // and the window is fitted to it then. In each direction: where the
        // designed window fits, nothing changes (a menu bar's height follows
        // its font); where it does not, it takes the whole of the screen, no
        // less, and no more.
        const int slack = qRound(6 * factor);
        QRect frame;
        QSize shown;
        const bool fitted = xt::waitFor([&] {
            frame = frameOf(id);
            shown = xt::geometry(id).size();
            const QSize around = frame.size() - shown;
            const bool wide = designed.width() + around.width() > screen.width();
            const bool tall = designed.height() + around.height() > screen.height();
            return area.contains(frame)
                   && (wide ? frame.width() >= screen.width() - 4 : qAbs(shown.width() - designed.width()) <= 2)
                   && (tall ? frame.height() >= screen.height() - 4 : qAbs(shown.height() - designed.height()) <= slack);
        }, 5000);
        QVERIFY2(fitted, qPrintable(u"%1x%2 in a frame of %3x%4 at %5,%6 on a screen of %7x%8"_s.arg(shown.width())
                                        .arg(shown.height()).arg(frame.width()).arg(frame.height()).arg(frame.x())
                                        .arg(frame.y()).arg(screen.width()).arg(screen.height())));
        xt::closeWindow(id);
        QVERIFY(xt::waitFor([&] { return xt::findWindows(caption, player.process().processId()).isEmpty(); }));
        player.activate();
        player.keys(u"shift+Delete"_s);
        QVERIFY(player.waitExit());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestWebE2E test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, testArgumentsWithoutOwnScreens(*test.metaObject(), argc, argv));
}
#include "test_web_e2e.moc"
