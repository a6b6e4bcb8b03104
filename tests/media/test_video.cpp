// The video's own window, in this process on the platform the test runs on (X11 under Xvfb, Wayland under weston):
// when it shows, its title and owner, the picture with its shape kept, full screen, the hidden pointer, closing it.
#include "../common/media.h"
#include "../common/pattern.h"
#include "platform/core/exceptions.h"
#include "platform/media/mediadevice.h"
#include "platform/media/videowindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// What the window paints now, in its own (device-independent) pixels.
QImage painted(QWidget *w)
{
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return image.scaled(w->size());
}

// What the window system holds of the window, in device pixels: on X11 the
// window's contents as the X server has them, elsewhere (Wayland) the window's
// buffer as it is handed to the compositor. The window paints the picture
// straight into that buffer; grab() has it paint elsewhere, by another path.
QImage windowPixels(QWidget *w)
{
    if (QGuiApplication::platformName() == u"xcb"_s)
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QPaintDevice *device = w->backingStore() ? w->backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<const QImage *>(device)->convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestVideo : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_smpte, m_wide, m_tone;
    QWidget *m_owner = nullptr;
    MediaDevice *m_device = nullptr;

    bool wayland() const { return QGuiApplication::platformName().startsWith(u"wayland"_s); }

    // Opens `file` and plays it; the video's window (if one shows) has painted a picture.
    void openAndPlay(const QString &file)
    {
        m_device->open(file);
        QVERIFY(m_device->play(true));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_smpte = m_dir.filePath(u"smpte.webm"_s);
        m_wide = m_dir.filePath(u"wide.webm"_s);
        m_tone = m_dir.filePath(u"tone.ogg"_s);
        QVERIFY(makeVideo(m_smpte, u"videotestsrc pattern=smpte num-buffers=300 ! video/x-raw,width=320,height=180,"
                                   "framerate=30/1 ! vp8enc deadline=1 ! queue ! mux. audiotestsrc num-buffers=440 "
                                   "! audioconvert ! vorbisenc ! queue ! mux. webmmux name=mux"_s));
        // Pixels twice as wide as tall: 160x120 pixels are seen as 320x120.
        QVERIFY(makeVideo(m_wide, u"videotestsrc pattern=smpte num-buffers=60 ! video/x-raw,width=160,height=120,"
                                  "framerate=30/1,pixel-aspect-ratio=2/1 ! vp8enc deadline=1 ! webmmux"_s));
        QVERIFY(makeTone(m_tone, 4.0, u"vorbisenc ! oggmux"_s));
    }

    void init()
    {
        m_owner = new QWidget;
        m_owner->setWindowTitle(u"owner"_s);
        m_owner->resize(640, 70);
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner));
        m_device = new MediaDevice(m_owner);
        // Sound in silence at the pace of the clock: no sound server needed.
        m_device->setAudioSink("fakesink");
        m_device->setVideoOwner([this] { return m_owner; });
    }

    void cleanup()
    {
        delete m_owner; // and the device with it
        m_owner = nullptr;
        m_device = nullptr;
    }

    // Opening shows nothing; the first play shows the window, titled after
    // the file, owned by the player's window, at the picture's size, showing
    // the pattern. A sound-only file never shows one.
    void showsWhenPlaying()
    {
        m_device->open(m_smpte);
        QVERIFY(!m_device->videoWindow());
        QVERIFY(!m_device->showsVideo());
        QVERIFY(m_device->play(true));
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(m_device->showsVideo());
        QCOMPARE(w->windowTitle(), u"smpte.webm \u2014 Kavro"_s);
        QCOMPARE(w->windowHandle()->transientParent(), m_owner->windowHandle());
        QCOMPARE(w->size(), QSize(320, 180));
        QTRY_VERIFY_WITH_TIMEOUT(barsIn(painted(w), w->rect()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w->picturesShown() > 5, 5000);

        // Another file (sound only): the window goes, and none comes.
        m_device->open(m_tone);
        QTRY_VERIFY(!m_device->videoWindow());
        QVERIFY(m_device->play(true));
        QTest::qWait(300); // time in which no window may appear
        QVERIFY(!m_device->videoWindow());
        QVERIFY(!m_device->showsVideo());
    }

    // Pixels that are not square: the window has the size the picture is seen at.
    void pixelAspectRatio()
    {
        openAndPlay(m_wide);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->size(), QSize(320, 120));
        QTRY_VERIFY_WITH_TIMEOUT(barsIn(painted(w), w->rect()), 5000);
    }

    // Pictures too small or too thin to grab: the window is never smaller
    // than 160x90, and the picture keeps its shape inside it, letter-boxed.
    void smallPicturesGetAWindowToHold_data()
    {
        QTest::addColumn<QString>("caps");
        QTest::addColumn<QSize>("seenAt"); // the picture's shape
        QTest::newRow("1x1") << u"width=1,height=1"_s << QSize(1, 1);
        QTest::newRow("3x3") << u"width=3,height=3"_s << QSize(3, 3);
        QTest::newRow("pixels 100 times wider than tall") << u"width=16,height=7,pixel-aspect-ratio=100/1"_s
                                                          << QSize(1600, 7);
    }
    void smallPicturesGetAWindowToHold()
    {
        QFETCH(QString, caps);
        QFETCH(QSize, seenAt);
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).remove(u' ') + u".mkv"_s);
        // Motion JPEG: it takes any size down to a single pixel.
        QVERIFY(makeVideo(file, u"videotestsrc pattern=white num-buffers=60 ! video/x-raw,%1,framerate=30/1 "
                                "! jpegenc ! matroskamux"_s.arg(caps)));
        openAndPlay(file);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY2(w->width() >= 160 && w->height() >= 90, qPrintable(u"%1x%2"_s.arg(w->width()).arg(w->height())));
        QVERIFY(w->minimumSize() == QSize(160, 90));
        // The white picture as large as the window allows, its shape kept, in black.
        const QSize fitted = seenAt.scaled(w->size(), Qt::KeepAspectRatio);
        const QRect picture(QPoint((w->width() - fitted.width()) / 2, (w->height() - fitted.height()) / 2), fitted);
        const auto white = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
        QTRY_VERIFY_WITH_TIMEOUT(white(painted(w).pixel(picture.center())), 5000);
        const QImage shot = painted(w);
        if (picture.left() > 1)
            QVERIFY(blackAt(shot, {picture.left() / 2, w->height() / 2}));
        if (picture.top() > 1)
            QVERIFY(blackAt(shot, {w->width() / 2, picture.top() / 2}));
        QVERIFY(picture.width() * seenAt.height() - picture.height() * seenAt.width()
                <= std::max(seenAt.width(), seenAt.height()));
    }

    // The first showing goes below the player, clear of it, where the screen
    // has room (else above it); a window the user moved comes back there.
    // On Wayland the compositor places windows: nothing to check there.
    void placedClearOfThePlayer()
    {
        if (wayland())
            QSKIP("the compositor places windows on Wayland");
        const QRect room = m_owner->screen()->availableGeometry();
        m_owner->move(room.left() + 100, room.top() + 50);
        QTRY_COMPARE(m_owner->frameGeometry().topLeft(), QPoint(room.left() + 100, room.top() + 50));
        openAndPlay(m_smpte);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(w->frameGeometry().top() > m_owner->frameGeometry().bottom(), 3000);
        QVERIFY(!w->frameGeometry().intersects(m_owner->frameGeometry()));
        const QPoint moved = w->pos() + QPoint(70, 30);
        w->move(moved);
        QTRY_COMPARE(w->pos(), moved);
        QVERIFY(m_device->stop());
        w->hide();
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(m_device->play(false));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->pos(), moved);
    }

    // Resized to other shapes while paused, the picture is drawn again at
    // each size, its shape kept, centred between black bars.
    void keepsItsShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("picture");
        QTest::newRow("wider") << QSize(600, 180) << QRect(140, 0, 320, 180);
        QTest::newRow("taller") << QSize(320, 400) << QRect(0, 110, 320, 180);
        QTest::newRow("larger") << QSize(640, 480) << QRect(0, 60, 640, 360);
    }
    void keepsItsShape()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, picture);
        openAndPlay(m_smpte);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(m_device->pause());
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(barsIn(shot = painted(w), picture), 5000);
        if (picture.left() > 0)
            QVERIFY(blackAt(shot, {picture.left() / 2, size.height() / 2})
                    && blackAt(shot, {size.width() - picture.left() / 2, size.height() / 2}));
        if (picture.top() > 0)
            QVERIFY(blackAt(shot, {size.width() / 2, picture.top() / 2})
                    && blackAt(shot, {size.width() / 2, size.height() - picture.top() / 2}));
        QCOMPARE(m_device->mode(), MediaDevice::Paused);
    }

    // What the window system shows: the picture drawn straight into the
    // window's buffer, at the screen's resolution, its bars where the picture
    // goes and black around it. test_video_scale2 runs the test at scale 2
    // (QT_SCALE_FACTOR), where the buffer has twice the window's pixels each
    // way and the picture must fill its place in all of them.
    void drawnIntoTheWindowsOwnPixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("picture");
        QTest::newRow("as made") << QSize(320, 180) << QRect(0, 0, 320, 180);
        QTest::newRow("wider") << QSize(480, 180) << QRect(80, 0, 320, 180);
        QTest::newRow("taller") << QSize(320, 300) << QRect(0, 60, 320, 180);
    }
    void drawnIntoTheWindowsOwnPixels()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, picture);
        const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
        openAndPlay(m_smpte);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->devicePixelRatio(), scale);
        QVERIFY(m_device->pause());
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        const QSize device = (QSizeF(size) * scale).toSize();
        const QRect place((QPointF(picture.topLeft()) * scale).toPoint(), (QSizeF(picture.size()) * scale).toSize());
        // Black around the picture, and the picture reaching both edges of
        // its place: drawn at the window's size into a buffer of twice its
        // pixels, it would fill only the upper-left quarter.
        const auto shows = [&](const QImage &p) {
            const int y = place.top() + place.height() / 3;
            return p.size() == device && barsIn(p, place)
                   && (place.left() == 0
                       || (blackAt(p, {place.left() / 2, device.height() / 2})
                           && blackAt(p, {device.width() - 1 - place.left() / 2, device.height() / 2})))
                   && (place.top() == 0
                       || (blackAt(p, {device.width() / 2, place.top() / 2})
                           && blackAt(p, {device.width() / 2, device.height() - 1 - place.top() / 2})))
                   && !blackAt(p, {place.left() + 1, y}) && !blackAt(p, {place.right() - 1, y});
        };
        QImage pixels;
        QTRY_VERIFY2_WITH_TIMEOUT(shows(pixels = windowPixels(w)),
                                  qPrintable(u"the window holds %1x%2 pixels; wanted %3x%4, the bars at %5,%6 %7x%8, black around"_s
                                                 .arg(pixels.width()).arg(pixels.height()).arg(device.width())
                                                 .arg(device.height()).arg(place.x()).arg(place.y())
                                                 .arg(place.width()).arg(place.height())),
                                  5000);
    }

    // F11 and a double-click fill the screen; Esc and a double-click leave it,
    // back at the earlier size. In full screen the pointer hides after 2 s
    // without moving, and comes back when it moves. Each change is told.
    void fullScreen()
    {
        openAndPlay(m_smpte);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QSize normal = w->size();
        const QSize screen = w->screen()->size();
        QSignalSpy changed(m_device, &MediaDevice::changed);

        QTest::keyClick(w, Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(m_device->isVideoFullScreen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), screen, 5000);
        QVERIFY(changed.count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(w->cursor().shape() == Qt::BlankCursor, 4000);
        // The pointer moves (as the window system tells a move).
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QTRY_VERIFY_WITH_TIMEOUT(w->cursor().shape() == Qt::BlankCursor, 4000);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_device->isVideoFullScreen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), normal, 5000);
        // Esc outside full screen does nothing of the window's.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(w->isVisible());

        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(m_device->isVideoFullScreen(), 5000);
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(!m_device->isVideoFullScreen(), 5000);
        // And from the desktop's side (MPRIS), through the device.
        m_device->setVideoFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), 5000);
        m_device->setVideoFullScreen(false);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), normal, 5000);
    }

    // Closing the window stops playback where it is, with no failure; the
    // next play shows it again and goes on from there.
    void closingStopsQuietly()
    {
        openAndPlay(m_smpte);
        VideoWindow *w = m_device->videoWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > 1000, 5000);
        QVERIFY(w->close());
        QCOMPARE(m_device->mode(), MediaDevice::Stopped);
        QVERIFY(!m_device->showsVideo());
        const int at = m_device->position();
        QTest::qWait(300); // time in which a stopped position must not move
        QCOMPARE(m_device->position(), at);
        try {
            m_device->raisePlaybackFailure(); // raises if anything failed
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(m_device->play(true));
        QCOMPARE(m_device->videoWindow(), w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(m_device->position() >= at);
        QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > at + 300, 5000);
        m_device->close();
        QTRY_VERIFY(!m_device->videoWindow());
    }
};

// A bare application, named as the program (the window's title ends with
// it): the media layer needs no application object of the program's.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(u"Kavro"_s);
    TestVideo test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_video.moc"
