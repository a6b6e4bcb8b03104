// ControlHost: the widget of a windowed control, which paints its graphic controls and routes the mouse to them.
#include "platform/controls/controls.h"

#include "platform/core/guard.h"
#include "platform/controls/menus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
QList<ControlHost *> &allHosts()
{
    static QList<ControlHost *> hosts;
    return hosts;
}
} // namespace

ControlHost::ControlHost(TWinControl *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    allHosts().append(this);
}

ControlHost::~ControlHost()
{
    allHosts().removeOne(this);
}

void ReleaseCapture()
{
    ControlHost::cancelAllCaptures();
}

void ControlHost::cancelAllCaptures()
{
    for (ControlHost *host : std::as_const(allHosts()))
        host->cancelCapture();
}

void ControlHost::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_control->paintClient(painter, event->rect());
}

void ControlHost::cancelCapture()
{
    m_capture = nullptr;
    m_captureIsHost = false;
}

namespace {
QPoint g_lastPressPos;
} // namespace

QPoint ControlHost::lastPressPos()
{
    return g_lastPressPos;
}

void ControlHost::press(QMouseEvent *event, bool doubleClick)
{
    const QPoint pos = event->position().toPoint();
    g_lastPressPos = event->globalPosition().toPoint();
    const Qt::MouseButton button = event->button();
    HandlerGuard::run([&] {
        TControl *target = m_control->ControlAtPos(pos);
        if (button == Qt::LeftButton) {
            // A left press captures the mouse for the control under it, or for
            // the window itself on a bare spot.
            m_capture = target;
            m_captureIsHost = !target;
            m_doubleClickRelease = doubleClick;
        }
        if (target)
            target->MouseDown(button, event->modifiers(), pos.x() - target->Left(),
                              pos.y() - target->Top());
    });
}

void ControlHost::mousePressEvent(QMouseEvent *event)
{
    press(event, false);
}

void ControlHost::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives as this event alone.
    press(event, true);
}

void ControlHost::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint globalPos = event->globalPosition().toPoint();
    const Qt::MouseButton button = event->button();
    HandlerGuard::run([&] {
        if (button == Qt::LeftButton) {
            if (!m_capture && !m_captureIsHost)
                return;
            // The capture ends first; the click runs only for a release inside
            // the captured control's own box, and never for the second release
            // of a double click.
            QPointer<TControl> target = m_capture;
            const bool wasDouble = m_doubleClickRelease;
            m_capture = nullptr;
            m_captureIsHost = false;
            m_doubleClickRelease = false;
            // The next movement compares with the control that held the capture.
            m_hover = target;
            if (!target)
                return;
            const QPoint local = pos - target->BoundsRect().topLeft();
            if (!wasDouble && QRect(QPoint(0, 0), target->BoundsRect().size()).contains(local))
                target->Click();
            if (target)
                target->MouseUp(button, event->modifiers(), local.x(), local.y());
            // Released outside the window: the control keeps the look its
            // release gave it until the pointer moves again, which no event
            // of this window will tell.
            if (!rect().contains(pos))
                watchPointerFrom(globalPos);
            return;
        }
        // Other buttons hold no capture: the release goes to whatever is under the pointer.
        if (TControl *target = m_control->ControlAtPos(pos))
            target->MouseUp(button, event->modifiers(), pos.x() - target->Left(),
                            pos.y() - target->Top());
        if (button == Qt::RightButton)
            popupAt(pos, globalPos);
    });
}

void ControlHost::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pointerWatch)
        m_pointerWatch->stop();
    const QPoint pos = event->position().toPoint();
    HandlerGuard::run([&] { trackHover(pos); });
}

void ControlHost::trackHover(QPoint pos)
{
    // While a capture is held nobody is told the pointer came or went.
    if (m_capture || m_captureIsHost)
        return;
    TControl *now = m_control->ControlAtPos(pos);
    if (now == m_hover)
        return;
    QPointer<TControl> old = m_hover;
    m_hover = now;
    if (old)
        old->MouseLeave();
    if (now)
        now->MouseEnter();
}

void ControlHost::watchPointerFrom(QPoint globalPos)
{
    m_releasedAt = globalPos;
    if (!m_pointerWatch) {
        m_pointerWatch = new QTimer(this);
        m_pointerWatch->setInterval(50);
        connect(m_pointerWatch, &QTimer::timeout, this, [this] {
            if (QCursor::pos() == m_releasedAt)
                return;
            m_pointerWatch->stop();
            // Back over the window, its own movement events take over.
            if (rect().contains(mapFromGlobal(QCursor::pos())) || m_capture || m_captureIsHost)
                return;
            leaveHovered();
        });
    }
    m_pointerWatch->start();
}

void ControlHost::leaveEvent(QEvent *)
{
    // While a capture is held nobody is told; and a modal box that opens over
    // the window is no movement of the pointer: the control keeps its look
    // until the pointer really moves. Nor is the end of a capture outside
    // the window (the pointer watch tells when the pointer moves on).
    if (m_capture || m_captureIsHost)
        return;
    if (m_pointerWatch && m_pointerWatch->isActive())
        return;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window())
        return;
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    leaveHovered();
}

void ControlHost::leaveHovered()
{
    HandlerGuard::run([&] {
        QPointer<TControl> old = m_hover;
        m_hover = nullptr;
        if (old)
            old->MouseLeave();
    });
}

void ControlHost::contextMenuEvent(QContextMenuEvent *event)
{
    // Mouse requests are raised by our own right-button release handling; only
    // the keyboard's request (no position) arrives here, and opens the window's
    // menu at the client area's top-left corner.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    HandlerGuard::run([&] {
        if (TWinControl *owner = menuOwner())
            owner->PopupMenu()->Popup(owner->widget()->mapToGlobal(QPoint(0, 0)), this);
    });
}

// A menu that opens by itself on a request, or nullptr.
static TPopupMenu *autoMenu(const TControl *c)
{
    TPopupMenu *menu = c->PopupMenu();
    return menu && menu->AutoPopup() ? menu : nullptr;
}

TWinControl *ControlHost::menuOwner() const
{
    // This window, then its parents, offer their own menu.
    for (TWinControl *c = m_control; c; c = c->Parent())
        if (autoMenu(c))
            return c;
    return nullptr;
}

bool ControlHost::popupAt(QPoint clientPos, QPoint globalPos)
{
    TPopupMenu *menu = nullptr;
    if (TControl *c = m_control->ControlAtPos(clientPos, true))
        menu = autoMenu(c);
    if (!menu)
        if (TWinControl *owner = menuOwner())
            menu = owner->PopupMenu();
    if (menu)
        menu->Popup(globalPos, this);
    return menu != nullptr;
}
