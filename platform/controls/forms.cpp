// TForm: window flags, placement, activation, modal showing and closing.
#include "platform/controls/forms.h"

#include "platform/core/guard.h"
#include "platform/controls/accessibility.h"
#include "platform/controls/formreader.h"
#include "platform/controls/menus.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The form's client area. It is also the top-level window unless the form has
// a menu bar, in which case a plain frame holds the bar above it.
class FormWindow : public ControlHost
{
public:
    explicit FormWindow(TForm *form) : ControlHost(form), m_form(form) {}

protected:
    bool event(QEvent *event) override
    {
        if (isWindow() && m_form->windowEvent(event))
            return true;
        return ControlHost::event(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        ControlHost::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        Q_EMIT m_form->firstPainted();
    }
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        m_form->windowEvent(event);
    }

private:
    TForm *m_form;
    bool m_painted = false;
};

class FormFrame : public QWidget
{
public:
    explicit FormFrame(TForm *form) : m_form(form) {}

protected:
    bool event(QEvent *event) override
    {
        if (m_form->windowEvent(event))
            return true;
        return QWidget::event(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        m_form->windowEvent(event);
    }

private:
    TForm *m_form;
};

TForm::TForm(const QString &description, TComponent *owner)
    : TWinControl(owner), m_description(description)
{
    auto *w = new FormWindow(this);
    setWidget(w);
    setColor(QColor(240, 240, 240));
    updateWindowFlags();
}

TForm::~TForm()
{
    // Components first, while the window that holds them still exists.
    DestroyComponents();
    delete m_frame;
}

void TForm::loadDescription()
{
    FormReader::read(this, m_description);
}

QWidget *TForm::window() const
{
    return m_frame ? m_frame : widget();
}

void TForm::setCaption(const QString &caption)
{
    TControl::setCaption(caption);
    updateWindowTitle();
}

void TForm::Announce(const QString &text)
{
    announce(widget(), text);
}

void TForm::setTaskBarTitle(const QString &title)
{
    m_taskBarTitle = title;
    updateWindowTitle();
}

void TForm::setOwnerForm(TForm *owner)
{
    m_ownerForm = owner;
    updateWindowFlags();
}

void TForm::updateWindowTitle()
{
    // A window that stands for the whole program in the task bar shows the
    // program's title there; its Caption is then program state.
    window()->setWindowTitle(m_taskBarTitle.isNull() ? Caption() : m_taskBarTitle);
}

void TForm::setClientWidth(int w)
{
    m_clientSize.setWidth(w);
    applyGeometry();
}

void TForm::setClientHeight(int h)
{
    m_clientSize.setHeight(h);
    applyGeometry();
}

void TForm::applyGeometry()
{
    QWidget *client = widget();
    if (!client)
        return;
    if (m_shownClientSize.isValid())
        client->setFixedSize(m_shownClientSize);
    else if (m_clientSize.isValid())
        client->setFixedSize(m_clientSize);
    if (m_frame)
        m_frame->adjustSize();
}

void TForm::resizeClient(QSize size)
{
    QWidget *client = widget();
    const QSize delta = size - client->size();
    for (TControl *c : Controls()) {
        QRect r = c->BoundsRect();
        const QString align = c->Align();
        if (align == u"alClient"_s) {
            r.setSize(r.size() + delta);
        } else if (align == u"alTop"_s) {
            r.setWidth(r.width() + delta.width());
        } else if (align == u"alBottom"_s) {
            r.translate(0, delta.height());
            r.setWidth(r.width() + delta.width());
        } else if (align == u"alLeft"_s) {
            r.setHeight(r.height() + delta.height());
        } else if (align == u"alRight"_s) {
            r.translate(delta.width(), 0);
            r.setHeight(r.height() + delta.height());
        } else {
            continue;
        }
        c->SetBounds(r.x(), r.y(), r.width(), r.height());
    }
    m_shownClientSize = size == m_clientSize ? QSize() : size;
    applyGeometry();
}

namespace {
// The frame the window manager puts around `w`: as the window system reports
// it once the window is on the screen; before that, as it was around the last
// framed window shown, or else a usual title bar and border.
QMargins frameMarginsOf(QWidget *w)
{
    static QMargins lastSeen(4, 30, 4, 4);
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (w->isVisible() && w->windowHandle())
        if (const QMargins m = w->windowHandle()->frameMargins(); !m.isNull())
            return lastSeen = m;
    return lastSeen;
}
} // namespace

void TForm::fitToScreen(bool place)
{
    QWidget *w = window();
    QWidget *client = widget();
    if (!m_clientSize.isValid())
        return;
    // A window not yet shown comes to the screen of the active window.
    QScreen *screen = w->screen();
    if (QWidget *active = QApplication::activeWindow(); active && !w->isVisible())
        screen = active->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameMarginsOf(w);
    // What lies around the client area: the frame, and a menu bar when there is one.
    const QSize around = w->size() - client->size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QSize size = m_clientSize;
    if (size.width() + around.width() > area.width())
        size.setWidth(qMax(1, area.width() - around.width()));
    if (size.height() + around.height() > area.height())
        size.setHeight(qMax(1, area.height() - around.height()));
    if (size != client->size())
        resizeClient(size);
    // A window that fits keeps its size and, unless the screen is too small
    // for where it was designed (a screen of scale 2, say), its place; one
    // that did not fit is centred when first placed.
    const bool limited = size != m_clientSize;
    if (!limited && !place)
        return;
    QRect outer(w->pos(), w->size().grownBy(frame));
    if (place && limited) {
        outer.moveCenter(area.center());
    } else {
        outer.moveLeft(qBound(area.left(), outer.left(), area.right() + 1 - outer.width()));
        outer.moveTop(qBound(area.top(), outer.top(), area.bottom() + 1 - outer.height()));
    }
    if (outer.topLeft() != w->pos())
        w->move(outer.topLeft());
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window is on the screen its frame is known: fit it again by
    // that frame, after Qt has finished with the exposure.
    if (event->type() == QEvent::Expose && m_fitPending && window()->windowHandle() == watched
        && window()->windowHandle()->isExposed()) {
        m_fitPending = false;
        QMetaObject::invokeMethod(this, [this] { fitToScreen(false); }, Qt::QueuedConnection);
    }
    return TWinControl::eventFilter(watched, event);
}

void TForm::setBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    updateWindowFlags();
}

void TForm::updateWindowFlags()
{
    Qt::WindowFlags flags;
    switch (m_borderStyle) {
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    default:
        flags = Qt::Window;
        break;
    }
    // A window with an owner belongs to it: no task-bar entry of its own,
    // and it stays above the window that owns it.
    QWidget *owner = m_ownerForm ? m_ownerForm->window() : nullptr;
    if (owner && m_borderStyle != bsDialog && m_borderStyle != bsToolWindow && m_borderStyle != bsSizeToolWin)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    QWidget *w = window();
    const bool wasVisible = w->isVisible();
    w->setParent(owner, flags);
    if (wasVisible)
        w->show();
}

void TForm::setMenu(TMainMenu *menu)
{
    // The menu bar is made when the window is first shown: making one loads
    // the font database, which must not delay start-up.
    m_menu = menu;
}

void TForm::makeMenuFrame()
{
    if (!m_menu || m_frame)
        return;
    m_frame = new FormFrame(this);
    linkWidget(m_frame, this);
    auto *layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The client area has a fixed size, so the frame has one too: the window
    // manager then offers neither resizing nor maximising.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_menuBar = new QMenuBar(m_frame);
    m_menuBar->setNativeMenuBar(false);
    layout->setMenuBar(m_menuBar);
    QWidget *client = widget();
    const Qt::WindowModality modality = client->windowModality();
    client->setParent(m_frame);
    client->setWindowFlags(Qt::Widget);
    layout->addWidget(client);
    client->show();
    m_frame->setWindowModality(modality);
    m_menu->fillMenuBar(m_menuBar);
    updateWindowFlags();
    updateWindowTitle();
    applyGeometry();
}

void TForm::setModalResult(int result)
{
    m_modalResult = result;
    if (result != 0 && m_modalLoop)
        Close();
}

void TForm::Loaded()
{
    updateWindowFlags();
    updateWindowTitle();
}

void TForm::DoCreate()
{
    HandlerGuard::run([this] { fire("OnCreate"); });
}

QByteArray TForm::eventSignature(const QByteArray &event) const
{
    if (event == "OnCreate" || event == "OnActivate")
        return kNotifySignature;
    return TWinControl::eventSignature(event);
}

void TForm::setVisible(bool visible)
{
    TControl::setVisible(visible);
    if (visible)
        makeMenuFrame();
    QWidget *w = window();
    if (!visible) {
        w->hide();
        return;
    }
    const bool first = !m_placed;
    if (first) {
        // Place the window at its first showing; afterwards it reappears where
        // it was last.
        m_placed = true;
        w->adjustSize();
        if (m_position == poDesigned) {
            w->move(Left(), Top());
        } else if (m_position == poScreenCenter || m_position == poDesktopCenter
                   || m_position == poMainFormCenter || m_position == poOwnerFormCenter) {
            QScreen *screen = QGuiApplication::primaryScreen();
            if (QWidget *active = QApplication::activeWindow())
                screen = active->screen();
            const QRect area = screen->availableGeometry();
            QRect frame(QPoint(0, 0), w->size());
            frame.moveCenter(area.center());
            w->move(frame.topLeft());
        }
    }
    fitToScreen(first);
    for (TComponent *c : Components())
        if (auto *control = qobject_cast<TControl *>(c))
            control->BeforeShow();
    m_activatePending = true;
    m_fitPending = true;
    w->show();
    if (QWindow *handle = w->windowHandle())
        handle->installEventFilter(this);
    w->raise();
    w->activateWindow();
    if (first && m_activeControl)
        m_activeControl->SetFocus();
    ensureShown(w);
}

void TForm::ensureShown(QWidget *w)
{
    // On X11 a window shown while the window manager is itself starting can
    // have its map request lost: it then never appears. A real desktop does
    // this to a program started with the session (an autostart entry runs
    // beside the window manager's own start), not only a test's display, so it
    // is handled here, where windows are shown: a window that should show and
    // is still not on the screen half a second later, and again half a second
    // after that, is shown again, once. (Seen once only, it may be on the
    // screen already with the news still in the queue, behind a start-up
    // that kept the event loop busy: shown again then, it would be hidden
    // for a moment and lose the keyboard.) (A Wayland compositor has no such
    // gap; there a window may stay unexposed for its own reasons, and is left
    // alone.)
    if (QGuiApplication::platformName() != u"xcb"_s)
        return;
    const auto unseen = [w] {
        QWindow *handle = w->windowHandle();
        return w->isVisible() && !w->isMinimized() && handle && !handle->isExposed();
    };
    QTimer::singleShot(500, w, [w, unseen] {
        if (unseen())
            QTimer::singleShot(500, w, [w, unseen] {
                if (!unseen())
                    return;
                w->windowHandle()->hide();
                w->windowHandle()->show();
            });
    });
}

int TForm::ShowModal()
{
    if (isModal() || window()->isVisible())
        throw EInvalidOperation(u"Cannot make a visible window modal"_s);
    m_modalResult = 0;
    window()->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_modalLoop = &loop;
    setVisible(true);
    loop.exec(QEventLoop::DialogExec);
    m_modalLoop = nullptr;
    setVisible(false);
    window()->setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TForm::Close()
{
    window()->close();
}

namespace {
// Moves a window with the pointer until the left button is released.
class MoveLoop : public QObject
{
public:
    // The move starts from where the button went down.
    explicit MoveLoop(QWidget *window)
        : m_window(window), m_startPointer(ControlHost::lastPressPos()), m_startWindow(window->pos())
    {
    }
    void run()
    {
        qApp->installEventFilter(this);
        m_window->grabMouse();
        m_loop.exec();
        m_window->releaseMouse();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto *e = static_cast<QMouseEvent *>(event);
            m_window->move(m_startWindow + (e->globalPosition().toPoint() - m_startPointer));
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_loop.quit();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
            // Esc drops the window back where the move began.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                m_window->move(m_startWindow);
                m_loop.quit();
            }
            return true;
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationStateChange:
            m_loop.quit();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    QPoint m_startPointer, m_startWindow;
    QEventLoop m_loop;
};
} // namespace

void TForm::SendMoveRequest()
{
    // The move follows the left button: after a right or middle press there is
    // nothing to follow, and the release that comes next still reaches us (so
    // a right-click on a drag region opens its menu).
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !window()->isVisible())
        return;
    // On Wayland only the compositor can move a window. On X11 Qt 6.4 loses the
    // button release after the window manager's move and leaves the window
    // stuck to the pointer, so there, and whenever the compositor refuses, our
    // own loop moves the window; it works with or without a window manager.
    if (QGuiApplication::platformName().startsWith(u"wayland"_s) && window()->windowHandle()
        && window()->windowHandle()->startSystemMove())
        return;
    MoveLoop(window()).run();
}

bool TForm::windowEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // The activation handler runs once per showing: coming back from a modal
        // window, a dialog or another program is no new activation.
        if (m_activatePending) {
            m_activatePending = false;
            // Run once Qt has finished with the activation: a handler that
            // makes windows (a web view) must not do so in the middle of it.
            QMetaObject::invokeMethod(
                this, [this] { HandlerGuard::run([this] { fire("OnActivate"); }); }, Qt::QueuedConnection);
        }
        return false;
    case QEvent::Close:
        TControl::setVisible(false);
        if (m_modalLoop)
            m_modalLoop->quit();
        Q_EMIT closed();
        return false;
    default:
        return false;
    }
}
