// The browser control with the web layer alone (and what lies below it), no
// program units: addresses it refuses, and an address given before the engine
// is there, loaded and drawn once the engine module arrives.
#include "platform/core/exceptions.h"
#include "platform/web/engine/webengine.h"
#include "platform/web/webbrowser.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << u""_s << u"the address is empty"_s;
        QTest::newRow("blank") << u"   "_s << u"the address is empty"_s;
        QTest::newRow("no scheme") << u"example.org/page"_s << u"names no scheme"_s;
        QTest::newRow("not an address") << u"http://exa mple.org/"_s << u"Invalid address"_s;
    }
    // Refused with the reason, whether or not the engine is there, and
    // nothing is kept to be loaded later.
    void refusedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        TWebBrowser browser;
        try {
            browser.Navigate(address);
            QFAIL("the address was taken");
        } catch (const EOleException &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QVERIFY(browser.LocationURL().isEmpty());
    }

    // Before the engine: the address is kept and no view exists. Once the
    // engine module is loaded the page is loaded into a view inside the
    // control and drawn there.
    void addressWaitsForTheEngine()
    {
        QTemporaryDir dir;
        const auto pageOf = [&](const QString &name, const char *colour) {
            QFile page(dir.filePath(name));
            if (!page.open(QIODevice::WriteOnly))
                return QUrl();
            page.write(QByteArray("<html><body style='margin:0;background:") + colour + "'></body></html>");
            return QUrl::fromLocalFile(page.fileName());
        };
        const QUrl address = pageOf(u"green.html"_s, "#00c000");
        const QUrl second = pageOf(u"red.html"_s, "#c00000");
        QVERIFY(!address.isEmpty() && !second.isEmpty());

        QWidget window;
        window.resize(320, 200);
        TWebBrowser browser;
        browser.widget()->setParent(&window);
        browser.widget()->setGeometry(0, 0, 320, 200);
        browser.widget()->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(TWebBrowser::engineWanted());
        QVERIFY(!TWebBrowser::engineLoaded());
        browser.Navigate(address.toString());
        QCOMPARE(browser.LocationURL(), address);
        QVERIFY(!browser.view());

        QVERIFY(TWebBrowser::loadEngine());
        QVERIFY(TWebBrowser::engineLoaded());
        QVERIFY(browser.view());
        QVERIFY(browser.view()->widget()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(browser.LocationURL(), address, 20000);
        // The page's colour where the control is, as the X server shows it.
        const auto shows = [&](QRgb colour) {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
            const QRgb c = shot.pixel(shot.width() / 2, shot.height() / 2);
            return qAbs(qRed(c) - qRed(colour)) < 40 && qAbs(qGreen(c) - qGreen(colour)) < 40
                   && qAbs(qBlue(c) - qBlue(colour)) < 40;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(qRgb(0, 0xc0, 0)), 20000);

        // A second address goes straight to the view now.
        browser.Navigate(second.toString());
        QTRY_COMPARE_WITH_TIMEOUT(browser.LocationURL(), second, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shows(qRgb(0xc0, 0, 0)), 20000);
    }
};

QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
