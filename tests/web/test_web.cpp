// The web page windows against a local HTTP server: when each navigates, the
// status texts, downloads, closing and reopening, and failed addresses.
#include "../common/httpserver.h"
#include "../common/modal.h"
#include "../common/testmain.h"
#include "about/unit2.h"
#include "platform/graphics/graphics.h"
#include "platform/web/engine/webengine.h"
#include "player/SDIMAIN.h"
#include "webpages/Unit4.h"
#include "webpages/Unit8.h"
#include "webpages/unit3.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWeb : public QObject
{
    Q_OBJECT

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
            QVERIFY(!Form3->WebBrowser1->view());
            // The version entry does nothing.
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
            auto asked = answerNextFileDialog(target);
            pick(Form3, u"N1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.count(u"/files/update.bin"_s), 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(m_status.contains(u"Загружаются обновления!"_s), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(*asked, 15000);
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), 4096, 15000);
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
};

KAVRO_TEST_MAIN(TestWeb)
#include "test_web.moc"
