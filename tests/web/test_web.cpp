// The web page windows against a local HTTP server: when each navigates, the
// status texts, downloads, closing and reopening, failed addresses, and what a
// page may do on the desktop: its script dialogs, downloads, links to other
// programs and the processor time it takes, shown or not.
#include "../common/files.h"
#include "../common/httpserver.h"
#include "../common/modal.h"
#include "../common/proctree.h"
#include "../common/scopedenv.h"
#include "../common/testmain.h"
#include "../common/version.h"
#include "about/unit2.h"
#include "platform/graphics/graphics.h"
#include "platform/web/engine/webengine.h"
#include "player/SDIMAIN.h"
#include "webpages/Unit4.h"
#include "webpages/Unit8.h"
#include "webpages/unit3.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QProcess>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The dialogs pages raise (message boxes, input dialogs, file dialogs), seen
// from a timer, so also while one of them waits for its answer in an event
// loop of its own: each is recorded as it first shows and handed to `act`.
class DialogWatch : public QObject
{
public:
    struct Seen
    {
        QString kind, title, text;
        QWidget *window = nullptr;       // the window it belongs to
        Qt::WindowModality modality = Qt::NonModal;
        bool programModal = false;       // the program's modal window
        bool windowContentsEnabled = true;
        QString directory, fileName;     // of a file dialog
    };

    explicit DialogWatch(std::function<void(QDialog *)> act = {}) : m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogWatch::look);
        m_timer.start(10);
    }
    QList<Seen> seen;

private:
    void look()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->isVisible() || m_known.contains(dialog))
                continue;
            m_known.append(dialog);
            Seen s;
            s.kind = QString::fromLatin1(dialog->metaObject()->className());
            s.title = dialog->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                s.text = box->text();
            else if (auto *input = qobject_cast<QInputDialog *>(dialog))
                s.text = input->labelText();
            if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                s.directory = files->directory().absolutePath();
                if (auto *edit = files->findChild<QLineEdit *>(u"fileNameEdit"_s))
                    s.fileName = edit->text();
            }
            s.window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
            s.modality = dialog->windowModality();
            s.programModal = QApplication::activeModalWidget() == dialog;
            if (s.window)
                for (QWidget *child : s.window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (!child->isWindow() && !child->isEnabled())
                        s.windowContentsEnabled = false;
            seen.append(s);
            if (m_act)
                m_act(dialog);
        }
    }

    std::function<void(QDialog *)> m_act;
    QList<QPointer<QDialog>> m_known;
    QTimer m_timer;
};

// Script for a test page: tell(what) reports to the server by asking for
// /told/<the page's path>/<what>, and waits for the answer, so that reports
// come in order.
const QByteArray kTell = "function tell(what) { var r = new XMLHttpRequest();"
                         " r.open('GET', '/told' + location.pathname + '/' + encodeURIComponent(what), false); r.send(); }\n";


// Points HOME (and the desktop's folder settings) at a fresh folder and makes
// it the working directory, for the life of the object.
class PrivateHome
{
public:
    PrivateHome()
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          m_cwd(QDir::currentPath())
    {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        QDir::setCurrent(m_dir.path());
    }
    ~PrivateHome()
    {
        QDir::setCurrent(m_cwd);
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
    }
    QString path() const { return m_dir.path(); }

private:
    // In the build tree, not the temporary folder, which the downloads'
    // tests watch.
    QTemporaryDir m_dir{QStringLiteral(KAVRO_BINARY_DIR "/home-XXXXXX")};
    QByteArray m_home, m_config;
    bool m_hadConfig;
    QString m_cwd;
};

// Serves one file of `size` bytes for download at any path, in pieces as the
// connection takes them. With `holdAt`, each answer stops after that many
// bytes until release(). Counts the requests and the bytes sent.
class FileStream : public QObject
{
public:
    explicit FileStream(qint64 size, qint64 holdAt = 0) : m_size(size), m_holdAt(holdAt)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s] { pump(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QObject::destroyed, this, [this, s] { m_sent.remove(s); });
            }
        });
    }
    QString url(const QString &name) const { return u"http://127.0.0.1:%1/stream/%2"_s.arg(m_server.serverPort()).arg(name); }
    int requests() const { return m_requests; }
    qint64 bytesSent() const { return m_total; }
    void release()
    {
        m_holdAt = 0;
        for (auto it = m_sent.keyBegin(); it != m_sent.keyEnd(); ++it)
            pump(*it);
    }

private:
    void serve(QTcpSocket *s)
    {
        if (m_sent.contains(s) || !s->peek(100000).contains("\r\n\r\n"))
            return;
        const QByteArray name = s->readAll().split(' ').value(1).split('/').last();
        ++m_requests;
        m_sent.insert(s, 0);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + name
                 + "\"\r\nContent-Length: " + QByteArray::number(m_size) + "\r\nConnection: close\r\n\r\n");
        pump(s);
    }
    void pump(QTcpSocket *s)
    {
        auto it = m_sent.find(s);
        if (it == m_sent.end())
            return;
        static const QByteArray piece(64 * 1024, 'k');
        while (*it < m_size && s->bytesToWrite() < 4 * piece.size() && (!m_holdAt || *it < m_holdAt)) {
            const qint64 n = qMin<qint64>(piece.size(), m_size - *it);
            s->write(piece.constData(), n);
            *it += n;
            m_total += n;
        }
        if (*it == m_size && s->bytesToWrite() == 0)
            s->disconnectFromHost();
    }

    QTcpServer m_server;
    qint64 m_size, m_holdAt;
    int m_requests = 0;
    qint64 m_total = 0;
    QHash<QTcpSocket *, qint64> m_sent;
};

// The share of one core that this process and the processes it started (or
// only those, the engine's) take over `ms`, in per cent.
double processTreeCpu(int ms, bool withSelf = true)
{
    const ProcessTree before = ProcessTree::of(::getpid(), withSelf);
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(ms);
    return ProcessTree::cpu(before, ProcessTree::of(::getpid(), withSelf), timer.elapsed());
}

// Answers the next save dialog a page raises (modal to its window only) as a
// user would: types `path` into its name box and presses Return.
std::shared_ptr<bool> answerSaveDialog(const QString &path)
{
    auto seen = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [seen, timer, path] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            *seen = true;
            auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
    });
    timer->start();
    return seen;
}

} // namespace

class TestWeb : public QObject
{
    Q_OBJECT
    // Run on a screen of 400x300 as test_web_small_screen, and there only.
    Q_CLASSINFO("screenOfTheirOwn", "smallScreenLimitsTheWindows")

    TestHttpServer m_server;
    QTemporaryDir m_dir;
    QStringList m_status;

    // Shows `form` modally, runs `during` while it is up, then closes it, also
    // when a check failed; the caller then stops with KAVRO_STOP_IF_FAILED().
    void whileShown(TForm *form, const std::function<void()> &during)
    {
        duringModal(
            this,
            [=] {
                QTRY_VERIFY(form->window()->isVisible());
                during();
            },
            [=] { form->Close(); });
        form->ShowModal();
        QVERIFY(!form->window()->isVisible());
    }

    static void pick(TForm3 *form, const QString &item)
    {
        for (QAction *a : form->window()->findChild<QMenuBar *>()->actions())
            if (a->objectName() == item)
                a->trigger();
    }

    QString statusText() { return Form3->StatusBar1->bar()->currentMessage(); }

    // What the desktop's opener (the test's) was asked to open, one address a line.
    QString openedLog() const { return m_dir.filePath(u"xdg-open.log"_s); }
    QString desktopTemp() const { return m_dir.filePath(u"desktop-tmp"_s); }
    QStringList opened() const
    {
        QFile log(openedLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Clicks into the problem-report window's page at `at` as a user would
    // (the mouse moves there first), once the page takes clicks: the browser
    // routes input only once it has drawn the page; `taken` is what the page
    // tells when it has had a click.
    bool clickReportPage(QPoint at, const QString &taken = {})
    {
        QElapsedTimer timer;
        timer.start();
        const int before = taken.isEmpty() ? 0 : m_server.count(taken);
        while (timer.elapsed() < 15000) {
            if (QWidget *input = Form4->WebBrowser1->view()->widget()->focusProxy()) {
                QTest::mouseMove(input, at);
                QTest::qWait(150);
                QTest::mouseClick(input, Qt::LeftButton, {}, at);
                if (taken.isEmpty())
                    return true;
                for (int i = 0; i < 10 && m_server.count(taken) == before; ++i)
                    QTest::qWait(50);
                if (m_server.count(taken) > before)
                    return true;
            } else {
                QTest::qWait(100);
            }
        }
        return false;
    }

    // How many pixels of the screen show `colour`: a screenshot as the X
    // server has it (xwd through ImageMagick), or as a Wayland compositor has
    // it (weston's screenshooter, which weston allows when run with --debug).
    static int screenPixels(QRgb colour)
    {
        QImage shot;
        QTemporaryDir dir;
        QProcess shooter;
        shooter.setWorkingDirectory(dir.path());
        if (QGuiApplication::platformName().startsWith(u"wayland"_s))
            shooter.start(u"weston-screenshooter"_s, {});
        else
            shooter.start(u"import"_s, {u"-window"_s, u"root"_s, u"wayland-screenshot-x11.png"_s});
        shooter.waitForFinished(10000);
        for (const QString &file : QDir(dir.path()).entryList({u"wayland-screenshot*.png"_s}))
            shot = QImage(dir.filePath(file));
        shot = shot.convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x)
                n += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == colour;
        }
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The desktop's opener is a script of the test's, first on PATH, that
        // writes down what it was asked to open.
        QVERIFY(QDir().mkpath(m_dir.filePath(u"bin"_s)));
        QFile opener(m_dir.filePath(u"bin/xdg-open"_s));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + openedLog().toLocal8Bit() + "'\n"
                     "printf '%s\\n' \"$TMPDIR\" >> '" + openedLog().toLocal8Bit() + ".tmpdir'\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", m_dir.filePath(u"bin"_s).toLocal8Bit() + ':' + qgetenv("PATH"));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        // The desktop's temporary folder, as the engine finds it when it loads.
        QVERIFY(QDir().mkpath(desktopTemp()));
        qputenv("TMPDIR", desktopTemp().toLocal8Bit());
        TPicture::RegisterPngAndJpeg();
        // The window set in its order. Only the address boxes are changed, to
        // this test's server; the problem-report window's before its creation
        // handler runs.
        Application->CreateForm(Form1);
        Application->CreateForm(AboutBox);
        Application->CreateForm(Form3);
        Form4 = new TForm4;
        Form4->loadDescription();
        QCOMPARE(Form4->Edit1->Text(), u"http://kavro.example/index/0-6"_s);
        Form4->Edit1->setText(m_server.base() + u"/index/0-6"_s);
        Form4->DoCreate();
        Form8 = new TForm8;
        Form8->loadDescription();
        QCOMPARE(Form3->Edit1->Text(), u"http://kavro.example/update/download_update.html"_s);
        QVERIFY(Form8->Edit1->Text().startsWith(u"http://donate.example/donation/default.asp?pbid="_s));
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
        Form8->Edit1->setText(m_server.base() + u"/donation/default.asp?pbid=4815162342"_s);
        connect(Form3->StatusBar1->bar(), &QStatusBar::messageChanged, this,
                [this](const QString &text) { m_status << text; });
        // Nothing is requested before the event loop runs and the player is painted.
        QVERIFY(!TWebBrowser::engineLoaded());
        QCOMPARE(m_server.count(u"/index/0-6"_s), 0);
        Form1->setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(Form1->window()));
    }
    void cleanupTestCase()
    {
        delete Form8;
        delete Form4;
    }

    void problemReportPageIsRequestedAtStartOnce()
    {
        QTRY_VERIFY_WITH_TIMEOUT(TWebBrowser::engineLoaded(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/index/0-6"_s), 1, 20000);
        QVERIFY(!Form4->window()->isVisible());
        QCOMPARE(TForm4::lastAddress(), m_server.base() + u"/index/0-6"_s);
        // Opening and reopening shows that page without a new request.
        for (int i = 0; i < 2; ++i) {
            whileShown(Form4, [&] {
                QCOMPARE(Form4->widget()->size(), QSize(729, 623));
                // Time for a request that must not come.
                QTest::qWait(300);
            });
            KAVRO_STOP_IF_FAILED();
        }
        QCOMPARE(m_server.count(u"/index/0-6"_s), 1);
    }

    void updateWindowLoadsOnEachPickOnly()
    {
        const QString page = u"/update/download_update.html"_s;
        whileShown(Form3, [&] {
            QCOMPARE(Form3->window()->windowTitle(), u"Проверить наличие обновлений на Kavro Update"_s);
            QCOMPARE(Form3->widget()->size(), QSize(423, 346));
            // The first opening shows no page and no status text, given the
            // time a request would take to come.
            QTest::qWait(300);
            QCOMPARE(m_server.count(page), 0);
            QCOMPARE(statusText(), QString());
            QVERIFY(Form3->WebBrowser1->view());
            QCOMPARE(Form3->WebBrowser1->LocationURL(), QUrl());
            // The version entry names this release, also as the menu bar
            // shows it (with the key letter it was given), and does nothing.
            const QString version = u"Текущая версия: "_s + versionText();
            QCOMPARE(Form3->N141->Caption(), version);
            QAction *versionEntry = Form3->window()->findChild<QMenuBar *>()->findChild<QAction *>(u"N141"_s);
            QVERIFY(versionEntry);
            QCOMPARE(versionEntry->text().remove(u'&'), version);
            pick(Form3, u"N141"_s);
            QTest::qWait(200); // time for a request that must not come
            QCOMPARE(m_server.count(page), 0);
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(page), 1, 15000);
            QTRY_COMPARE_WITH_TIMEOUT(statusText(), u"Информация загружена"_s, 15000);
            QVERIFY(m_status.contains(u"Загрузка информации, подождите..."_s));
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(page), 2, 15000);
        });
        KAVRO_STOP_IF_FAILED();
        // Closing keeps the page and the status; reopening requests nothing.
        whileShown(Form3, [&] {
            QTest::qWait(300); // time for a reload that must not come
            QCOMPARE(statusText(), u"Информация загружена"_s);
        });
        KAVRO_STOP_IF_FAILED();
        QCOMPARE(m_server.count(page), 2);
        QCOMPARE(TForm3::lastAddress(), m_server.base() + page);
    }

    void offeredFileIsDownloaded()
    {
        const QString target = m_dir.filePath(u"update.bin"_s);
        whileShown(Form3, [&] {
            // The address box's text at the moment of navigation is what loads.
            Form3->Edit1->setText(m_server.base() + u"/files/update.bin"_s);
            // The browser asks where to save: answer as a user would.
            auto asked = answerSaveDialog(target);
            pick(Form3, u"N1"_s);
            QTRY_VERIFY_WITH_TIMEOUT(m_status.contains(u"Загружаются обновления!"_s), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(*asked, 15000);
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), 4096, 15000);
            // Asked for once when offered, and once more when the user had
            // chosen where to save it.
            QCOMPARE(m_server.count(u"/files/update.bin"_s), 2);
            QVERIFY(!QFileInfo::exists(target + u".download"_s));
        });
        KAVRO_STOP_IF_FAILED();
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
    }

    void pagesAreShown_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("page");
        QTest::newRow("update check") << u"Form3"_s << u"/update/download_update.html"_s;
        QTest::newRow("problem report") << u"Form4"_s << u"/index/0-6"_s;
        QTest::newRow("donations") << u"Form8"_s << u"/donation/default.asp?pbid=4815162342"_s;
    }
    // Each window shows its page: the page's colour fills most of the browser
    // in a screenshot of the screen, as the compositor or X server has it.
    void pagesAreShown()
    {
        QFETCH(QString, window);
        QFETCH(QString, page);
        TForm *form = window == u"Form3"_s ? static_cast<TForm *>(Form3)
                      : window == u"Form4"_s ? static_cast<TForm *>(Form4)
                                             : static_cast<TForm *>(Form8);
        auto *web = qobject_cast<TWebBrowser *>(form->FindComponent(u"WebBrowser1"_s));
        QVERIFY(web);
        const QRgb colour = QColor(QString::fromLatin1(TestHttpServer::colourOf(page))).rgb();
        whileShown(form, [&] {
            if (form == Form3) {
                Form3->Edit1->setText(m_server.base() + page);
                pick(Form3, u"N1"_s);
            }
            // The donations window navigates when it becomes active. A headless
            // compositor has no seat, so nothing ever becomes active there: its
            // activation handler is run as activation would run it.
            if (form == Form8 && QGuiApplication::platformName().startsWith(u"wayland"_s)) {
                QTest::qWait(500);
                if (m_server.count(page) == 0 && !Form8->window()->isActiveWindow())
                    Form8->FormActivate(nullptr);
            }
            QWidget *browser = web->widget();
            const int area = browser->width() * browser->height();
            int found = 0;
            QTRY_VERIFY2_WITH_TIMEOUT((found = screenPixels(colour)) > area / 2,
                                      qPrintable(u"%1 pixels of the page's colour in a browser of %2"_s.arg(found).arg(area)),
                                      20000);
        });
        KAVRO_STOP_IF_FAILED();
    }

    void donationPageIsRequestedAtEachOpening()
    {
        const QString page = u"/donation/default.asp?pbid=4815162342"_s;
        for (int i = 1; i <= 2; ++i) {
            whileShown(Form8, [&] {
                QCOMPARE(Form8->widget()->size(), QSize(882, 601));
                QTRY_COMPARE_WITH_TIMEOUT(m_server.count(page), i, 15000);
                // The address box lies under the browser, which covers it.
                QWidget *edit = Form8->Edit1->widget(), *browser = Form8->WebBrowser1->widget();
                QVERIFY(edit->isVisible());
                QVERIFY(browser->geometry().contains(edit->geometry()));
                QCOMPARE(Form8->widget()->childAt(edit->geometry().center()) == edit, false);
            });
            KAVRO_STOP_IF_FAILED();
        }
        // The text at the moment of navigation, not a copy taken earlier.
        Form8->Edit1->setText(m_server.base() + u"/donation/default.asp?pbid=42"_s);
        whileShown(Form8, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/donation/default.asp?pbid=42"_s), 1, 15000);
        });
        KAVRO_STOP_IF_FAILED();
        QCOMPARE(TForm8::lastAddress(), m_server.base() + u"/donation/default.asp?pbid=42"_s);
    }

    void unreachableAddressShowsNoErrorBox()
    {
        auto box = answerNextBox();
        whileShown(Form3, [&] {
            Form3->Edit1->setText(u"http://127.0.0.1:9/nothing-here"_s);
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(statusText(), u"Информация загружена"_s, 15000);
            QTest::qWait(300); // time for an error box that must not come
        });
        box->stop();
        KAVRO_STOP_IF_FAILED();
        QVERIFY(!box->seen);
    }

    void addressTheBrowserCannotTakeReachesTheErrorBox()
    {
        auto box = answerNextBox();
        whileShown(Form3, [&] {
            Form3->Edit1->setText(u"http://bad host/"_s);
            pick(Form3, u"N1"_s);
        });
        KAVRO_STOP_IF_FAILED();
        QVERIFY(box->seen);
        QCOMPARE(box->title, u"Kavro"_s);
        QVERIFY2(box->text.startsWith(u"Invalid address http://bad host/"_s), qPrintable(box->text));
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
    }

    // On a screen smaller than a window, the window is limited to the
    // screen's free area and placed inside it; its browser follows the client
    // area (the page scrolls) and a status bar keeps to the bottom. Run on a
    // small screen only (KAVRO_XVFB_SCREEN), as test_web_small_screen: the
    // run of the whole test leaves it out.
    void smallScreenLimitsTheWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("designed");
        QTest::newRow("update check") << u"Form3"_s << QSize(423, 346);
        QTest::newRow("problem report") << u"Form4"_s << QSize(729, 623);
        QTest::newRow("donations") << u"Form8"_s << QSize(882, 601);
    }
    void smallScreenLimitsTheWindows()
    {
        QFETCH(QString, window);
        QFETCH(QSize, designed);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(QGuiApplication::primaryScreen()->size() == QSize(400, 300),
                 "needs a screen of 400x300: run as test_web_small_screen (KAVRO_XVFB_SCREEN)");
        TForm *form = window == u"Form3"_s ? static_cast<TForm *>(Form3)
                      : window == u"Form4"_s ? static_cast<TForm *>(Form4)
                                             : static_cast<TForm *>(Form8);
        auto *web = qobject_cast<TWebBrowser *>(form->FindComponent(u"WebBrowser1"_s));
        QVERIFY(web);
        whileShown(form, [&] {
            QWidget *w = form->window();
            // The frame is known once the window is on the screen; it is fitted
            // to it then, inside the free area and filling it.
            auto fitted = [&] {
                const QRect frame = w->frameGeometry();
                return area.contains(frame) && frame.width() >= area.width() - 2 && frame.height() >= area.height() - 2;
            };
            QTRY_VERIFY2(fitted(), qPrintable(u"frame %1,%2 %3x%4 in %5x%6"_s.arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                                  .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())
                                                  .arg(area.width()).arg(area.height())));
            const QSize client = form->widget()->size();
            QVERIFY(client.width() < designed.width() && client.height() < designed.height());
            QRect page(QPoint(0, 0), client);
            if (form == Form3) {
                QWidget *status = Form3->StatusBar1->widget();
                QCOMPARE(status->geometry(), QRect(0, client.height() - 19, client.width(), 19));
                page.setHeight(client.height() - 19);
            }
            QCOMPARE(web->widget()->geometry(), page);
        });
        KAVRO_STOP_IF_FAILED();
    }

    // --- what pages may do on the desktop ----------------------------------------

    // A page whose window is not shown (here the problem-report window's, as
    // at start-up) gets no dialog: its alerts are answered as read, its
    // confirm and prompt as cancelled, and nothing shows.
    void unseenPageGetsNoDialog()
    {
        QVERIFY(!Form4->window()->isVisible());
        m_server.setAnswer(u"/unseen/dialogs"_s, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "for (var i = 0; i < 30; ++i) alert('Alert ' + i);"
                                                              "tell('confirm-' + confirm('Sure?'));"
                                                              "tell('prompt-' + prompt('Name?', 'x'));"
                                                              "tell('done');"));
        DialogWatch watch([](QDialog *d) { d->reject(); });
        Form4->WebBrowser1->Navigate(m_server.base() + u"/unseen/dialogs"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/unseen/dialogs/done"_s), 1, 15000);
        QCOMPARE(m_server.count(u"/told/unseen/dialogs/confirm-false"_s), 1);
        QCOMPARE(m_server.count(u"/told/unseen/dialogs/prompt-null"_s), 1);
        // alert, confirm and prompt hold the page until they are answered: a
        // dialog put up for any of them was up, and seen, before the page
        // went on to tell "done".
        QCOMPARE(watch.seen.size(), 0);
    }

    // A download asked for by a page whose window is not shown is cancelled
    // without a dialog, and nothing is written.
    void unseenPageDownloadsNothing()
    {
        PrivateHome home;
        m_server.setAnswer(u"/unseen/download"_s, "302 Found", "Location: /files/..%2F..%2F.bashrc\r\n", {});
        m_status.clear();
        DialogWatch watch([](QDialog *d) { d->reject(); });
        const int files = m_server.countStartingWith(u"/files/"_s);
        Form4->WebBrowser1->Navigate(m_server.base() + u"/unseen/download"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.countStartingWith(u"/files/"_s), files + 1, 15000);
        QTest::qWait(1000); // time for a dialog or a file that must not come
        QCOMPARE(watch.seen.size(), 0);
        QCOMPARE(filesUnder(home.path()), QStringList());
        // The same for the update window's page: no file-download event either.
        QVERIFY(!Form3->window()->isVisible());
        Form3->Edit1->setText(m_server.base() + u"/unseen/download"_s);
        Form3->N1Click(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.countStartingWith(u"/files/"_s), files + 2, 15000);
        QTest::qWait(1000);
        QCOMPARE(watch.seen.size(), 0);
        QVERIFY(!m_status.contains(u"Загружаются обновления!"_s));
        QCOMPARE(filesUnder(home.path()), QStringList());
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
    }

    // A shown page's dialogs are modal to its own window only: the window's
    // contents wait, the rest of the program does not; the dialog says what
    // the page said under the engine's title. After three in a row, the next
    // are answered unseen until the page is loaded again.
    void shownPageDialogsBelongToItsWindow()
    {
        m_server.setAnswer(u"/shown/alerts"_s, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "for (var i = 1; i <= 5; ++i) { alert('Alert ' + i); tell('answered-' + i); }"
                                                              "tell('prompt-' + prompt('Name?', 'x'));"));
        for (int load = 1; load <= 2; ++load) {
            DialogWatch watch([](QDialog *d) {
                if (auto *box = qobject_cast<QMessageBox *>(d))
                    box->button(QMessageBox::Ok)->click();
            });
            whileShown(Form4, [&] {
                Form4->WebBrowser1->Navigate(m_server.base() + u"/shown/alerts"_s);
                QTRY_COMPARE_WITH_TIMEOUT(m_server.countStartingWith(u"/told/shown/alerts/prompt-"_s), load, 15000);
            });
            KAVRO_STOP_IF_FAILED();
            QCOMPARE(m_server.count(u"/told/shown/alerts/answered-5"_s), load);
            // The prompt came fourth: answered as cancelled, unseen.
            QCOMPARE(m_server.count(u"/told/shown/alerts/prompt-null"_s), load);
            QCOMPARE(watch.seen.size(), 3);
            for (int i = 0; i < watch.seen.size(); ++i) {
                const DialogWatch::Seen &box = watch.seen.at(i);
                QCOMPARE(box.kind, u"QMessageBox"_s);
                QCOMPARE(box.text, u"Alert %1"_s.arg(i + 1));
                QCOMPARE(box.title, u"Javascript Alert - %1/shown/alerts"_s.arg(m_server.base()));
                QCOMPARE(box.window, Form4->window());
                // Not modal to the program, but the report window's
                // contents wait for it.
                QCOMPARE(box.modality, Qt::NonModal);
                QVERIFY(!box.programModal);
                QVERIFY(!box.windowContentsEnabled);
            }
            QVERIFY(Form4->WebBrowser1->widget()->isEnabled());
        }
    }

    // Closing the web window while its page shows a dialog closes it at once
    // and answers the dialog as cancelled; the page, unseen now, gets no more.
    void closingTheWindowCancelsItsDialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("confirm") << u"confirm"_s;
        QTest::newRow("prompt") << u"prompt"_s;
        QTest::newRow("alert") << u"alert"_s;
    }
    void closingTheWindowCancelsItsDialog()
    {
        QFETCH(QString, kind);
        const QString page = u"/shown/close-"_s + kind;
        const QByteArray ask = kind == u"confirm"_s ? "confirm('Stay?')" : kind == u"prompt"_s ? "prompt('Name?', 'x')" : "alert('Hi')";
        m_server.setAnswer(page, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "var answer = " + ask + "; tell('" + kind.toLatin1() + "-' + answer);"
                                                      "alert('After'); tell('after-" + kind.toLatin1() + "');"));
        bool hiddenAtOnce = false, boxGone = false;
        DialogWatch watch([&](QDialog *d) {
            QPointer<QDialog> dialog(d);
            Form4->Close();
            hiddenAtOnce = !Form4->window()->isVisible();
            boxGone = !dialog || !dialog->isVisible();
        });
        whileShown(Form4, [&] {
            Form4->WebBrowser1->Navigate(m_server.base() + page);
            // Returns once the window has been closed.
            QTRY_VERIFY_WITH_TIMEOUT(!watch.seen.isEmpty(), 15000);
        });
        KAVRO_STOP_IF_FAILED();
        QVERIFY(hiddenAtOnce);
        QVERIFY(boxGone);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told"_s + page + u"/after-"_s + kind), 1, 15000);
        if (kind != u"alert"_s)
            QCOMPARE(m_server.count(u"/told%1/%2-%3"_s.arg(page, kind, kind == u"confirm"_s ? u"false"_s : u"null"_s)), 1);
        QCOMPARE(watch.seen.size(), 1);
    }

    // Leaving a shown page that asks first (before-unload) asks modally to its
    // window, in Qt's words. A page whose dialogs were used up may no longer
    // keep the user: leaving it asks nothing.
    void leavingAShownPageAsksFirst()
    {
        const QString page = u"/shown/leave"_s;
        m_server.setAnswer(page, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = ''; };"
                                                              "document.addEventListener('mousedown', function () { tell('clicked'); });"
                                                              "tell('loaded');"));
        DialogWatch watch([&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d))
                box->button(QMessageBox::Ok)->click();
            else
                d->reject();
        });
        // Clicks into the page until it has taken a click (the browser routes
        // input only once it has drawn the page).
        auto clickIntoPage = [&](const QString &taken) {
            auto click = [&] {
                if (QWidget *input = Form3->WebBrowser1->view()->widget()->focusProxy())
                    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
                return m_server.count(taken) > 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(click(), 15000);
        };
        whileShown(Form3, [&] {
            Form3->Edit1->setText(m_server.base() + page);
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/shown/leave/loaded"_s), 1, 15000);
            // Only a page the user has touched may ask before it is left.
            clickIntoPage(u"/told/shown/leave/clicked"_s);
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/shown/leave/loaded"_s), 2, 15000);
            QCOMPARE(watch.seen.size(), 1);
        });
        KAVRO_STOP_IF_FAILED();
        for (const DialogWatch::Seen &box : std::as_const(watch.seen)) {
            QCOMPARE(box.text, u"Are you sure you want to leave this page? Changes that you made may not be saved."_s);
            QCOMPARE(box.window, Form3->window());
            QVERIFY(!box.programModal);
        }
        // Three alerts in a row use up the page's dialogs; then it is left unasked.
        m_server.setAnswer(u"/shown/leave-nagging"_s, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = ''; };"
                                                              "document.addEventListener('mousedown', function () {"
                                                              " for (var i = 0; i < 4; ++i) alert('Nag ' + i); tell('nagged'); }, {once: true});"
                                                              "tell('loaded');"));
        watch.seen.clear();
        whileShown(Form3, [&] {
            Form3->Edit1->setText(m_server.base() + u"/shown/leave-nagging"_s);
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/shown/leave-nagging/loaded"_s), 1, 15000);
            clickIntoPage(u"/told/shown/leave-nagging/nagged"_s);
            pick(Form3, u"N1"_s);
            // Loaded, not only asked for: a page still loading when its window
            // closes leaves the clicked one in place, which would ask again.
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/shown/leave-nagging/loaded"_s), 2, 15000);
        });
        KAVRO_STOP_IF_FAILED();
        QCOMPARE(watch.seen.size(), 3);
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
    }

    // A shown window's download asks where to save, in the desktop's download
    // folder (else the home folder, never the working directory), offering a
    // name that is neither hidden nor reaches outside that folder.
    void shownWindowOffersASafeName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("downloadsFolder");
        QTest::addColumn<QString>("name");
        QTest::newRow("hidden, up two folders") << u"../../.bashrc"_s << true << u"bashrc"_s;
        QTest::newRow("no download folder: home") << u"../../.bashrc"_s << false << u"bashrc"_s;
        QTest::newRow("dots and spaces") << u" ...profile"_s << true << u"profile"_s;
        QTest::newRow("folders") << u"a/b/update.bin"_s << true << u"update.bin"_s;
        QTest::newRow("plain") << u"update.bin"_s << true << u"update.bin"_s;
    }
    void shownWindowOffersASafeName()
    {
        QFETCH(QString, offered);
        QFETCH(bool, downloadsFolder);
        QFETCH(QString, name);
        PrivateHome home;
        const QString downloads = QDir(home.path()).filePath(u"Downloads"_s);
        if (downloadsFolder)
            QVERIFY(QDir().mkdir(downloads));
        const QString page = u"/files/"_s + QString::fromLatin1(QUrl::toPercentEncoding(offered));
        const int requests = m_server.count(page);
        // The page shown before may ask before it is left (an earlier case's,
        // once it has had a click): it is left; the save dialog is cancelled.
        DialogWatch watch([](QDialog *d) {
            // (A message box's answer is the button clicked, not accept().)
            if (auto *box = qobject_cast<QMessageBox *>(d); box && box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
            else
                d->reject();
        });
        const auto saveDialogs = [&] {
            QList<DialogWatch::Seen> found;
            for (const DialogWatch::Seen &box : std::as_const(watch.seen))
                if (box.kind != u"QMessageBox"_s)
                    found << box;
            return found;
        };
        whileShown(Form3, [&] {
            Form3->Edit1->setText(m_server.base() + page);
            pick(Form3, u"N1"_s);
            QTRY_VERIFY_WITH_TIMEOUT(!saveDialogs().isEmpty(), 15000);
        });
        KAVRO_STOP_IF_FAILED();
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
        const QList<DialogWatch::Seen> seen = saveDialogs();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, u"QFileDialog"_s);
        QCOMPARE(seen[0].directory, downloadsFolder ? downloads : home.path());
        QCOMPARE(seen[0].fileName, name);
        QTest::qWait(300); // time for a file that must not come
        QCOMPARE(filesUnder(home.path()), downloadsFolder ? QStringList{downloads} : QStringList());
        // Offered once; with the dialog cancelled, not asked for again.
        QCOMPARE(m_server.count(page), requests + 1);
    }

    // While the save dialog waits, nothing of the file is fetched or written,
    // neither in the home folder nor in the temporary folder (where the engine
    // used to stream the whole file into a hidden file of its own); once the
    // user has chosen, the file is fetched again, straight to that place.
    void downloadWaitsForConsent()
    {
        PrivateHome home;
        // The engine keeps its passing files in the run's own folder, which
        // goes with the run however it ends: the desktop's temporary folder
        // sees nothing at all, not even a file that comes and goes.
        QTRY_VERIFY_WITH_TIMEOUT(TWebBrowser::engineLoaded(), 20000);
        const QString engineTemp = QString::fromLocal8Bit(qgetenv("TMPDIR"));
        QVERIFY2(engineTemp.startsWith(Application->runFolder() + u"/"_s), qPrintable(engineTemp));
        QFileSystemWatcher desktopWatch({desktopTemp()});
        int desktopChanges = 0;
        connect(&desktopWatch, &QFileSystemWatcher::directoryChanged, this, [&] { ++desktopChanges; });
        const QString chosen = QDir(home.path()).filePath(u"chosen"_s);
        QVERIFY(QDir().mkdir(chosen));
        const QString target = QDir(chosen).filePath(u"big.bin"_s);
        const qint64 size = 48 * 1024 * 1024;
        FileStream stream(size);
        m_status.clear();
        // What was there while the dialog waited (the dialog waits in an event
        // loop of its own: the checks run from timers within it), then the
        // user's answer.
        struct
        {
            bool asked = false, answered = false;
            bool statusFirst = false;
            qint64 sentAtFirst = -1, sentAtLast = -1;
            int requests = -1;
            QStringList temporaryFiles, homeFiles;
        } during;
        DialogWatch watch([&](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            if (!files)
                return d->reject();
            during.asked = true;
            during.statusFirst = m_status.contains(u"Загружаются обновления!"_s);
            QPointer<QFileDialog> dialog(files);
            QTimer::singleShot(300, files, [&] { during.sentAtFirst = stream.bytesSent(); });
            QTimer::singleShot(1800, files, [&, dialog] { // the user thinks
                during.sentAtLast = stream.bytesSent();
                during.requests = stream.requests();
                during.temporaryFiles = filesUnder(desktopTemp()) + filesUnder(engineTemp);
                // (Qt's cache of compiled shaders aside, made in the home
                // folder when the engine starts with this one.)
                for (const QString &file : filesUnder(home.path()))
                    if (!file.startsWith(home.path() + u"/.cache"_s))
                        during.homeFiles << file;
                auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
                edit->setText(target);
                QTest::keyClick(edit, Qt::Key_Return);
                during.answered = true;
            });
        });
        whileShown(Form3, [&] {
            Form3->Edit1->setText(stream.url(u"big.bin"_s));
            pick(Form3, u"N1"_s);
            QTRY_VERIFY_WITH_TIMEOUT(during.answered, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), size, 30000);
        });
        KAVRO_STOP_IF_FAILED();
        qInfo("While the dialog waited: %lld bytes sent, %d request(s); in the temporary folder: %s",
              during.sentAtLast, during.requests, qPrintable(during.temporaryFiles.join(u", "_s)));
        // The update window's event came before the question, as before.
        QVERIFY(during.statusFirst);
        // The dialog belonged to the update window alone, as the page's other
        // dialogs do: the window's contents waited for it, the rest of the
        // program did not.
        QCOMPARE(watch.seen.size(), 1);
        QCOMPARE(watch.seen[0].window, Form3->window());
        QCOMPARE(watch.seen[0].modality, Qt::NonModal);
        QVERIFY(!watch.seen[0].programModal);
        QVERIFY(!watch.seen[0].windowContentsEnabled);
        // While it waited, nothing was fetched or written.
        QCOMPARE(during.requests, 1);
        QCOMPARE(during.sentAtLast, during.sentAtFirst);
        QVERIFY2(during.sentAtLast < size / 2, qPrintable(u"%1 bytes sent while the dialog was up"_s.arg(during.sentAtLast)));
        QCOMPARE(during.temporaryFiles, QStringList());
        QCOMPARE(during.homeFiles, QStringList{chosen});
        // Then it was asked for again, and came straight to its place.
        QCOMPARE(stream.requests(), 2);
        KAVRO_STOP_IF_FAILED();
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
        QCOMPARE(filesUnder(chosen), QStringList{target});
        QCOMPARE(filesUnder(engineTemp), QStringList());
        QCOMPARE(filesUnder(desktopTemp()), QStringList());
        QCOMPARE(desktopChanges, 0);
        QCOMPARE(watch.seen.size(), 1); // no other dialog, no failure box
    }

    // A download that fails once under way (here its folder goes while the
    // file comes) is told in a box on its window, naming the file and the
    // reason, and leaves no partial file behind.
    void failedDownloadIsReported()
    {
        PrivateHome home;
        const QString folder = QDir(home.path()).filePath(u"going"_s);
        QVERIFY(QDir().mkdir(folder));
        const QString target = QDir(folder).filePath(u"big.bin"_s);
        FileStream stream(8 * 1024 * 1024, 1024 * 1024);
        DialogWatch watch([&](QDialog *d) {
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                auto *edit = files->findChild<QLineEdit *>(u"fileNameEdit"_s);
                edit->setText(target);
                QTest::keyClick(edit, Qt::Key_Return);
            } else if (auto *box = qobject_cast<QMessageBox *>(d)) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        const auto boxes = [&] {
            QList<DialogWatch::Seen> found;
            for (const DialogWatch::Seen &seen : std::as_const(watch.seen))
                if (seen.kind == u"QMessageBox"_s)
                    found << seen;
            return found;
        };
        whileShown(Form3, [&] {
            Form3->Edit1->setText(stream.url(u"big.bin"_s));
            pick(Form3, u"N1"_s);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target + u".download"_s).size() > 0, 15000);
            QVERIFY(QDir(folder).removeRecursively());
            stream.release();
            QTRY_COMPARE_WITH_TIMEOUT(boxes().size(), 1, 20000);
        });
        KAVRO_STOP_IF_FAILED();
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
        const DialogWatch::Seen box = boxes().value(0);
        QCOMPARE(box.window, Form3->window());
        QVERIFY(!box.programModal);
        QVERIFY(!box.windowContentsEnabled);
        QCOMPARE(box.text, u"The file %1 could not be saved: Its folder is gone."_s.arg(target));
        QTest::qWait(1500); // time for the engine to leave a file
        for (const QString &file : filesUnder(home.path()))
            QVERIFY2(!file.startsWith(folder), qPrintable(file));
    }

    // A full disk (a file system of 1 MiB of the test's own, given by
    // tests/web/with-small-disk.sh) is told the same way, and the disk is
    // left as it was.
    void fullDiskIsReported()
    {
        const QString disk = qEnvironmentVariable("KAVRO_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("for a small file system of its own (tests/web/with-small-disk.sh)");
        PrivateHome home;
        const QString target = QDir(disk).filePath(u"big.bin"_s);
        FileStream stream(4 * 1024 * 1024);
        DialogWatch watch([&](QDialog *d) {
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                auto *edit = files->findChild<QLineEdit *>(u"fileNameEdit"_s);
                edit->setText(target);
                QTest::keyClick(edit, Qt::Key_Return);
            } else if (auto *box = qobject_cast<QMessageBox *>(d)) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        whileShown(Form3, [&] {
            Form3->Edit1->setText(stream.url(u"big.bin"_s));
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(watch.seen.size(), 2, 20000);
        });
        KAVRO_STOP_IF_FAILED();
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
        const DialogWatch::Seen box = watch.seen.value(1);
        QCOMPARE(box.kind, u"QMessageBox"_s);
        QCOMPARE(box.window, Form3->window());
        // The reason in the engine's words.
        QCOMPARE(box.text, u"The file %1 could not be saved: Insufficient space on the target drive."_s.arg(target));
        QTest::qWait(1500); // time for the engine to leave a file
        QCOMPARE(filesUnder(disk), QStringList());
    }

    // A page in an endless script loop takes a core while its window is
    // shown; closed, the window's page rests: the program and its engine
    // processes take almost nothing. Shown again, the script goes on where it
    // was.
    void closedWindowsPageRests()
    {
        const QString page = u"/rest/loop"_s;
        m_server.setAnswer(page, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "tell('loaded');"
                                                              "setTimeout(function () { var end = Date.now() + 14000;"
                                                              " while (Date.now() < end) {} tell('looped'); }, 200);"));
        double shown = 0, closed = 0, again = 0;
        whileShown(Form4, [&] {
            Form4->WebBrowser1->Navigate(m_server.base() + page);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/rest/loop/loaded"_s), 1, 15000);
            QTest::qWait(500);
            shown = processTreeCpu(1000, false);
        });
        KAVRO_STOP_IF_FAILED();
        QTest::qWait(3000);
        closed = processTreeCpu(5000);
        whileShown(Form4, [&] {
            again = processTreeCpu(1000, false);
            // The loop ends in its own time, and tells.
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/rest/loop/looped"_s), 1, 20000);
        });
        KAVRO_STOP_IF_FAILED();
        qInfo("CPU of a core: shown %.1f%%, from 3 s after closing over 5 s %.1f%%, shown again %.1f%%", shown, closed, again);
        // (Running, the loop takes what the machine gives it: half a core or
        // less when other work shares the two; resting, next to nothing.)
        QVERIFY2(shown > 25, qPrintable(u"%1%"_s.arg(shown)));
        QVERIFY2(closed < 2, qPrintable(u"%1%"_s.arg(closed)));
        QVERIFY2(again > 25, qPrintable(u"%1%"_s.arg(again)));
    }

    // A closed window's page also stops its timers, and they go on when the
    // window is shown again.
    void closedWindowsPageTimersWait()
    {
        const QString page = u"/rest/ticks"_s;
        m_server.setAnswer(page, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "setInterval(function () { tell('tick'); }, 100);"));
        const QString tick = u"/told/rest/ticks/tick"_s;
        whileShown(Form4, [&] {
            Form4->WebBrowser1->Navigate(m_server.base() + page);
            QTRY_VERIFY_WITH_TIMEOUT(m_server.count(tick) >= 3, 15000);
        });
        KAVRO_STOP_IF_FAILED();
        QTest::qWait(500);
        const int ticks = m_server.count(tick);
        QTest::qWait(1500);
        QCOMPARE(m_server.count(tick), ticks);
        whileShown(Form4, [&] { QTRY_VERIFY_WITH_TIMEOUT(m_server.count(tick) >= ticks + 3, 15000); });
        KAVRO_STOP_IF_FAILED();
    }

    // A user's click on a link to another program's address (e-mail,
    // telephone, any other kind), or the link chosen with the keys, asks
    // first, in a box on the page's window (No by default), and opens it
    // (through the desktop's opener) on yes only. A page's script starts
    // nothing and raises no box: on its own (loading, a timer), from a click
    // beside any link, or putting another address in place of the clicked
    // link's.
    void otherProgramsStartWhenTheUserAgrees_data()
    {
        QTest::addColumn<int>("row"); // of the link clicked, from the page's top; -1: the first link, with the keys
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question"); // "": no box
        QTest::addColumn<QString>("address");
        QTest::newRow("e-mail, no") << 0 << false << u"Open this link in an e-mail program?"_s
                                    << u"mailto:someone@kavro.example?subject=Hi"_s;
        QTest::newRow("e-mail, yes") << 0 << true << u"Open this link in an e-mail program?"_s
                                     << u"mailto:someone@kavro.example?subject=Hi"_s;
        QTest::newRow("telephone, yes") << 1 << true << u"Open this link in a telephone program?"_s << u"tel:+15550100"_s;
        QTest::newRow("ssh, no") << 2 << false << u"Open this link in the program for \"ssh\" addresses?"_s
                                 << u"ssh://host.kavro.example"_s;
        QTest::newRow("unknown kind, yes") << 3 << true << u"Open this link in the program for \"kavro-x\" addresses?"_s
                                           << u"kavro-x:something"_s;
        QTest::newRow("e-mail chosen with the keys, yes") << -1 << true << u"Open this link in an e-mail program?"_s
                                                          << u"mailto:someone@kavro.example?subject=Hi"_s;
        QTest::newRow("script in a click beside the links") << 4 << true << QString() << QString();
        QTest::newRow("script swaps the clicked link") << 5 << true << QString() << QString();
    }
    void otherProgramsStartWhenTheUserAgrees()
    {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QString, address);
        const QString page = u"/links"_s;
        m_server.setAnswer(
            page, "200 OK", "Content-Type: text/html\r\n",
            "<html><head><style>body { margin: 0 } a, div { display: block; height: 50px }</style></head><body>"
            "<a href='mailto:someone@kavro.example?subject=Hi'>e-mail</a>"
            "<a href='tel:+15550100'>telephone</a>"
            "<a href='ssh://host.kavro.example'>ssh</a>"
            "<a href='kavro-x:something'>unknown</a>"
            "<div onclick=\"location = 'mailto:script@kavro.example'\">script</div>"
            "<a href='tel:+15550199' onclick=\"location = 'ssh://swapped.kavro.example'; return false\">swapped</a>"
            "<div id='free' style='height: 200px'>free</div><script>" + kTell
                + "document.getElementById('free').addEventListener('mousedown', function () { tell('down'); });"
                  "location = 'mailto:loading@kavro.example';"
                  "setTimeout(function () { location = 'ssh://timer.kavro.example'; tell('timer'); }, 100);"
                  "tell('loaded');</script></body></html>");
        QFile::remove(openedLog());
        const int loads = m_server.count(u"/told/links/loaded"_s);
        DialogWatch watch([&](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box)
                return d->reject();
            // No is what Return would answer.
            if (box->defaultButton() == box->button(QMessageBox::No))
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            else
                box->button(QMessageBox::No)->click();
        });
        whileShown(Form4, [&] {
            Form4->WebBrowser1->Navigate(m_server.base() + page);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/links/loaded"_s), loads + 1, 15000);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/links/timer"_s), loads + 1, 15000);
            // Once the page takes clicks (on its free part), the link.
            QVERIFY(clickReportPage(QPoint(20, 6 * 50 + 100), u"/told/links/down"_s));
            if (row >= 0) {
                QVERIFY(clickReportPage(QPoint(20, row * 50 + 25)));
            } else {
                // The first link in the tab order, then Return.
                QWidget *input = Form4->WebBrowser1->view()->widget()->focusProxy();
                QTest::keyClick(input, Qt::Key_Tab);
                QTest::keyClick(input, Qt::Key_Return);
            }
            if (!question.isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(watch.seen.size(), 1, 15000);
            QTest::qWait(1000); // time for a box or a program that must not come
        });
        KAVRO_STOP_IF_FAILED();
        if (question.isEmpty()) {
            QCOMPARE(watch.seen.size(), 0);
            QCOMPARE(opened(), QStringList());
            return;
        }
        QCOMPARE(watch.seen.size(), 1);
        const DialogWatch::Seen &box = watch.seen[0];
        QCOMPARE(box.kind, u"QMessageBox"_s);
        QCOMPARE(box.text, question + u"\n\n"_s + address);
        QCOMPARE(box.window, Form4->window());
        QCOMPARE(box.modality, Qt::NonModal);
        QVERIFY(!box.programModal);
        QVERIFY(!box.windowContentsEnabled);
        if (yes) {
            QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList{address}, 10000);
            // The program it starts has the desktop's temporary folder, not
            // the run's, which goes when the player ends.
            QFile tmpdirLog(openedLog() + u".tmpdir"_s);
            QVERIFY(tmpdirLog.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(tmpdirLog.readAll()).split(u'\n', Qt::SkipEmptyParts).value(0), desktopTemp());
        } else {
            QCOMPARE(opened(), QStringList());
        }
    }

    // A page nobody looks at opens no other program and asks nothing, whatever
    // its script does.
    void unseenPageStartsNoOtherProgram()
    {
        QVERIFY(!Form4->window()->isVisible());
        const QString page = u"/unseen/links"_s;
        m_server.setAnswer(page, "200 OK", "Content-Type: text/html\r\n",
                           TestHttpServer::scriptPage(kTell + "location = 'mailto:loading@kavro.example';"
                                                              "document.body.innerHTML += \"<a id='a' href='tel:+15550100'>x</a>\";"
                                                              "document.getElementById('a').click();"
                                                              "tell('done');"));
        QFile::remove(openedLog());
        DialogWatch watch([](QDialog *d) { d->reject(); });
        Form4->WebBrowser1->Navigate(m_server.base() + page);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/told/unseen/links/done"_s), 1, 15000);
        QTest::qWait(1000); // time for a box or a program that must not come
        QCOMPARE(watch.seen.size(), 0);
        QCOMPARE(opened(), QStringList());
    }
};

KAVRO_TEST_MAIN(TestWeb)
#include "test_web.moc"
