// VideoWindow: painting the picture with its aspect kept, the first size, full screen and the hidden pointer.
#include "platform/media/videowindow.h"

#include "platform/controls/controls.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// In full screen the pointer hides after this long without moving.
constexpr int kPointerHideMs = 2000;
// The first size leaves a quarter of the screen around the picture.
constexpr double kScreenShare = 0.75;
// The smallest window, whatever the picture: room for the title bar's buttons
// and something to grab. A smaller or thinner picture is letter-boxed in it.
constexpr QSize kMinimumSize(160, 90);
// Before a window first shows, the frame the window manager will put around
// it is not known: this much is kept free for it when placing the window.
constexpr QMargins kFrameGuess(8, 40, 8, 8);
} // namespace

VideoWindow::VideoWindow(QWidget *owner, MediaEngine *engine)
    : QWidget(owner, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), m_engine(engine)
{
    // A window of the dialog kind: on X11 only those are marked transient for
    // their owner, which keeps them out of the task bar; the buttons make it
    // an ordinary window to the user.
    // Appearing, the window leaves the keyboard with the player; a click gives
    // it the focus as to any window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Every pixel is painted: black bars around the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Also when the picture changes size mid-stream: the window keeps its
    // size, never below this, and the picture keeps its shape inside it.
    setMinimumSize(kMinimumSize);
    // A key pressed here is looked up as the owner's: its menus' shortcuts
    // run the same commands as on the owner.
    if (owner)
        TControl::linkWidget(this, TControl::of(owner));
    m_pointerTimer.setSingleShot(true);
    m_pointerTimer.setInterval(kPointerHideMs);
    connect(&m_pointerTimer, &QTimer::timeout, this, [this] {
        if (isFullScreen())
            setCursor(Qt::BlankCursor);
    });
}

void VideoWindow::setFileName(const QString &fileName)
{
    setWindowTitle(QFileInfo(fileName).fileName() + u" \u2014 "_s + QGuiApplication::applicationName());
}

QSize VideoWindow::firstSize(QSize displaySize) const
{
    if (displaySize.isEmpty())
        displaySize = QSize(640, 360);
    QScreen *on = parentWidget() ? parentWidget()->screen() : screen();
    const QSize room = on ? (QSizeF(on->availableGeometry().size()) * kScreenShare).toSize() : displaySize;
    // Only made smaller: a small picture keeps its size (the window does not
    // go below its minimum, though).
    if (displaySize.width() <= room.width() && displaySize.height() <= room.height())
        return displaySize.expandedTo(kMinimumSize);
    return displaySize.scaled(room, Qt::KeepAspectRatio).expandedTo(kMinimumSize);
}

void VideoWindow::placeBesideOwner()
{
    // On Wayland a client cannot place its windows: the compositor does.
    if (QGuiApplication::platformName().startsWith(u"wayland"_s))
        return;
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *on = owner ? owner->screen() : nullptr;
    if (!owner || !owner->isVisible() || !on)
        return;
    const QRect room = on->availableGeometry();
    const QRect player = owner->frameGeometry();
    const QSize outer = size().grownBy(kFrameGuess);
    // Below the player, else above it, lined up with its left edge as far as
    // the screen allows; where neither has room the window manager places it.
    int y = 0;
    if (player.bottom() + 1 + outer.height() <= room.bottom() + 1)
        y = player.bottom() + 1;
    else if (player.top() - outer.height() >= room.top())
        y = player.top() - outer.height();
    else
        return;
    const int x = std::clamp(player.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    // A window's position is that of its frame: the title bar comes below y.
    move(x, y);
}

void VideoWindow::present()
{
    if (isVisible())
        return;
    if (!m_sized) {
        m_sized = true;
        // The first time it goes where it does not cover the player.
        resize(firstSize(m_engine->pictureSize()));
        placeBesideOwner();
    } else {
        // Later it comes back where the user last had it.
        move(pos());
    }
    if (isFullScreen())
        showFullScreen();
    else
        show();
}

void VideoWindow::setFullScreenMode(bool on)
{
    if (on == isFullScreen())
        return;
    if (on)
        showFullScreen();
    else
        showNormal();
}

void VideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize shown = m_engine->pictureSize();
    if (shown.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The picture as large as the window allows, its shape kept, centred, in
    // whole pixels; the rest black.
    const QSize fitted = shown.scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    for (const QRect &bar : QRegion(rect()).subtracted(QRegion(target)))
        painter.fillRect(bar, Qt::black);

    // The picture is converted from the decoder's format straight into the
    // window's buffer, at the screen's own resolution: no copy of it is made
    // on the way, and a screen of scale 2 gets every pixel the picture has.
    // (Where the painter draws elsewhere, a grab into a pixmap for one, it
    // goes through an image of its own.)
    quint64 serial = 0;
    const QTransform &toDevice = painter.deviceTransform();
    QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image && toDevice.type() <= QTransform::TxScale) {
        auto *buffer = static_cast<QImage *>(device);
        if (buffer->isDetached())
            serial = m_engine->drawPicture(*buffer, toDevice.mapRect(QRectF(target)).toAlignedRect());
    }
    if (!serial) {
        QImage own((QSizeF(fitted) * devicePixelRatio()).toSize(), QImage::Format_RGB32);
        own.setDevicePixelRatio(devicePixelRatio());
        serial = m_engine->drawPicture(own, own.rect());
        if (serial)
            painter.drawImage(target, own);
        else
            painter.fillRect(target, Qt::black);
    }
    if (serial && serial != m_lastSerial) {
        m_lastSerial = serial;
        ++m_shown;
    }
}

void VideoWindow::keyPressEvent(QKeyEvent *event)
{
    // The owner's shortcuts are taken before this (see the constructor).
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        setFullScreenMode(!isFullScreen());
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setFullScreenMode(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setFullScreenMode(!isFullScreen());
}

void VideoWindow::mouseMoveEvent(QMouseEvent *event)
{
    showPointer();
    QWidget::mouseMoveEvent(event);
}

void VideoWindow::showPointer()
{
    unsetCursor();
    if (isFullScreen())
        m_pointerTimer.start();
    else
        m_pointerTimer.stop();
}

void VideoWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT closedByUser();
}

void VideoWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        showPointer();
        Q_EMIT stateChanged();
    }
    QWidget::changeEvent(event);
}

void VideoWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT stateChanged();
}

void VideoWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT stateChanged();
}
