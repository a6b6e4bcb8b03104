// The web windows' first showings on each desktop we test: the update window
// loading its page, then the donations window, each keeping the native window
// it was shown with (made anew, a shown window loses its modal state and the
// keyboard on X11, and Qt's own decorations crash under mutter), each modal
// and active where the desktop lets a window become active, and the program
// still able to end in order.
#include "../common/httpserver.h"
#include "../common/modal.h"
#include "../common/testmain.h"
#include "about/unit2.h"
#include "platform/graphics/graphics.h"
#include "player/SDIMAIN.h"
#include "webpages/Unit4.h"
#include "webpages/Unit8.h"
#include "webpages/unit3.h"

#include <QMenuBar>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

class TestWebFirstShow : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;

    // A desktop where a newly shown window gets the keyboard (a headless
    // compositor has no seat, so nothing there ever becomes active).
    static bool activates() { return QGuiApplication::platformName() == u"xcb"_s; }

    // Shows `form` modally; once it is up, `load` starts its page; then,
    // with the page there, the window must still be the native window it
    // was shown with, modal and (where the desktop does that) active.
    void firstShowing(TForm *form, const QString &page, const std::function<void()> &load)
    {
        duringModal(
            this,
            [=, this] {
                QWidget *w = form->window();
                QTRY_VERIFY(w->isVisible());
                QPointer<QWindow> shown = w->windowHandle();
                const WId id = w->internalWinId();
                QVERIFY(shown);
                QCOMPARE(shown->modality(), Qt::ApplicationModal);
                if (activates())
                    QTRY_VERIFY_WITH_TIMEOUT(w->isActiveWindow(), 5000);
                load();
                QTRY_VERIFY_WITH_TIMEOUT(m_server.count(page) >= 1, 20000);
                // Time for the view to take the page and draw it.
                QTest::qWait(1500);
                QVERIFY(shown);
                QCOMPARE(w->windowHandle(), shown.data());
                QCOMPARE(w->internalWinId(), id);
                QCOMPARE(shown->modality(), Qt::ApplicationModal);
                if (activates())
                    QVERIFY(w->isActiveWindow());
            },
            [=] { form->Close(); });
        form->ShowModal();
        QVERIFY(!form->window()->isVisible());
    }

private Q_SLOTS:
    void initTestCase()
    {
        TPicture::RegisterPngAndJpeg();
        Application->CreateForm(Form1);
        Application->CreateForm(AboutBox);
        Application->CreateForm(Form3);
        // The problem-report window's address, to this test's server, before
        // its creation handler requests it.
        Form4 = new TForm4;
        Form4->loadDescription();
        Form4->Edit1->setText(m_server.base() + u"/index/0-6"_s);
        Form4->DoCreate();
        Form8 = new TForm8;
        Form8->loadDescription();
        Form3->Edit1->setText(m_server.base() + u"/update/download_update.html"_s);
        Form8->Edit1->setText(m_server.base() + u"/donation/default.asp?pbid=1"_s);
        Form1->setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(Form1->window()));
        QTRY_VERIFY_WITH_TIMEOUT(TWebBrowser::engineLoaded(), 20000);
    }
    void cleanupTestCase()
    {
        delete Form8;
        delete Form4;
    }

    void updateWindowLoadsItsPage()
    {
        firstShowing(Form3, u"/update/download_update.html"_s, [] {
            for (QAction *a : Form3->window()->findChild<QMenuBar *>()->actions())
                if (a->objectName() == u"N1"_s)
                    a->trigger();
        });
    }

    void donationsWindowLoadsItsPage()
    {
        firstShowing(Form8, u"/donation/default.asp?pbid=1"_s, [] {
            // It navigates when it becomes active; where nothing does (no
            // seat), its activation handler is run as activation would run it.
            if (!activates())
                Form8->FormActivate(nullptr);
        });
    }

    // Then the program ends in order, as at its exit command.
    void endsInOrder()
    {
        Form1->Close();
        QTRY_VERIFY(!Form1->window()->isVisible());
    }
};

KAVRO_TEST_MAIN(TestWebFirstShow)
#include "test_web_firstshow.moc"
