// MediaPlayerBar: the classic button bar of TMediaPlayer, its drawing and its mouse and keyboard input.
#include "platform/media/mplayer.h"

#include "platform/core/guard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

namespace {
// The bar's buttons in their fixed left-to-right order.
constexpr TMediaPlayer::TMPBtnType kOrder[] = {
    TMediaPlayer::btPlay, TMediaPlayer::btPause, TMediaPlayer::btStop, TMediaPlayer::btNext,
    TMediaPlayer::btPrev, TMediaPlayer::btStep,  TMediaPlayer::btBack, TMediaPlayer::btRecord,
    TMediaPlayer::btEject};
// Each button is one pixel wider than the step between buttons, so neighbours overlap by a column
// and share their border line: button 0 covers x 0 to 28, and button 1 covers x 28 to 56.
constexpr int kButtonWidth = 29;
constexpr int kButtonStep = 28;
} // namespace

MediaPlayerBar::MediaPlayerBar(TMediaPlayer *player) : m_player(player)
{
    // Strong focus lets both Tab and a click give the bar the keyboard, which the arrow keys and
    // Space need.
    setFocusPolicy(Qt::StrongFocus);
}

// The list is filtered in kOrder's fixed order, so a button's index is its slot among the visible
// ones and hidden buttons leave no gap; every other method indexes this list.
QList<TMediaPlayer::TMPBtnType> MediaPlayerBar::buttons() const
{
    QList<TMediaPlayer::TMPBtnType> list;
    for (auto b : kOrder)
        if (m_player->m_visibleButtons.testFlag(b))
            list << b;
    return list;
}

QRect MediaPlayerBar::buttonRect(int index) const
{
    // `index` is a slot from buttons(), not a flag; for example, slot 2 gives x 56 and width 29 at
    // the bar's full height.
    return QRect(index * kButtonStep, 0, kButtonWidth, height());
}

bool MediaPlayerBar::isButtonEnabled(TMediaPlayer::TMPBtnType button) const
{
    // A button must pass three tests: it is in EnabledButtons, the player is enabled, and, with
    // AutoEnable on, it is in the player's own m_autoEnabled set.
    if (!m_player->m_enabledButtons.testFlag(button) || !m_player->Enabled())
        return false;
    // With automatic enabling the bar's own set decides; nothing is on before a medium is open.
    return !m_player->m_autoEnable || m_player->m_autoEnabled.testFlag(button);
}

int MediaPlayerBar::indexAt(QPoint pos) const
{
    const auto list = buttons();
    // The search runs from the right, so the shared column goes to the right-hand button: x 28
    // gives 1, not 0. A point past the last button gives -1.
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (buttonRect(i).contains(pos))
            return i;
    return -1;
}

void MediaPlayerBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const auto list = buttons();
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    for (int i = 0; i < list.size(); ++i) {
        const QRect r = buttonRect(i);
        // A button is drawn sunken only while it is held and the pointer is still over it;
        // dragging off raises it again.
        const bool sunken = i == m_pressed && m_pressedDown;
        const bool enabled = isButtonEnabled(list[i]);
        // A raised or sunken frame with neighbours sharing their border line.
        p.fillRect(r, pal.color(QPalette::Button));
        p.setPen(Qt::black);
        // The rect is shrunk by one pixel so the outline stays inside `r`; its right edge is the
        // next button's left edge.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const QRect in = r.adjusted(1, 1, -2, -2);
        p.setPen(sunken ? pal.color(QPalette::Mid) : pal.color(QPalette::Light));
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.topLeft(), in.bottomLeft());
        // A sunken frame has only a dark top and left edge, and a raised one has light top/left
        // and dark bottom/right edges.
        if (!sunken) {
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(in.bottomLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomRight());
        }
        QRect glyph = r.adjusted(3, 3, -4, -4);
        if (sunken)
            glyph.translate(1, 1);
        drawGlyph(p, list[i], glyph, enabled, m_player->m_coloredButtons.testFlag(list[i]));
        // m_focus survives losing focus, so the dotted rectangle comes back on the same button.
        if (hasFocus() && i == m_focus) {
            QStyleOptionFocusRect opt;
            opt.initFrom(this);
            opt.rect = r.adjusted(3, 3, -4, -4);
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }
}

void MediaPlayerBar::drawGlyph(QPainter &p, TMediaPlayer::TMPBtnType button, const QRect &r, bool enabled,
                               bool colored) const
{
    QColor color;
    switch (button) {
    case TMediaPlayer::btPlay: color = QColor(0, 128, 0); break;
    case TMediaPlayer::btPause: color = QColor(160, 140, 0); break;
    case TMediaPlayer::btStop: color = QColor(176, 0, 0); break;
    case TMediaPlayer::btRecord: color = QColor(200, 0, 0); break;
    default: color = QColor(0, 0, 128); break;
    }
    // The colour only matters when enabled; a disabled glyph is grey either way.
    if (!colored)
        color = Qt::black;
    const QPointF c = QRectF(r).center();
    auto shape = [&](QPainterPath &path) {
        const qreal s = 5; // half the glyph's height
        switch (button) {
        case TMediaPlayer::btPlay:
            path.moveTo(c.x() - 3, c.y() - s);
            path.lineTo(c.x() + 3, c.y());
            path.lineTo(c.x() - 3, c.y() + s);
            break;
        case TMediaPlayer::btPause:
            path.addRect(c.x() - 4, c.y() - s, 3, 2 * s);
            path.addRect(c.x() + 1, c.y() - s, 3, 2 * s);
            break;
        case TMediaPlayer::btStop:
            path.addRect(c.x() - s + 1, c.y() - s + 1, 2 * s - 2, 2 * s - 2);
            break;
        case TMediaPlayer::btNext:
            path.moveTo(c.x() - 4, c.y() - s);
            path.lineTo(c.x() + 2, c.y());
            path.lineTo(c.x() - 4, c.y() + s);
            path.addRect(c.x() + 2, c.y() - s, 2, 2 * s);
            break;
        case TMediaPlayer::btPrev:
            path.moveTo(c.x() + 4, c.y() - s);
            path.lineTo(c.x() - 2, c.y());
            path.lineTo(c.x() + 4, c.y() + s);
            path.addRect(c.x() - 4, c.y() - s, 2, 2 * s);
            break;
        case TMediaPlayer::btRecord:
            path.addEllipse(c, s - 1, s - 1);
            break;
        // Step, Back and Eject have no shape of their own: each gets a flat bar 2 px high.
        default:
            path.addRect(c.x() - s, c.y() - 1, 2 * s, 2);
            break;
        }
    };
    QPainterPath path;
    shape(path);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (enabled) {
        p.setBrush(color);
        p.drawPath(path);
    } else {
        // Grey with a white shadow, the usual look of a disabled pictogram.
        p.setBrush(Qt::white);
        // The shadow goes first and the grey shape over it, so the white shows only along the
        // lower right edges.
        p.drawPath(path.translated(1, 1));
        p.setBrush(QColor(128, 128, 128));
        p.drawPath(path);
    }
    p.restore();
}

void MediaPlayerBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int i = indexAt(event->position().toPoint());
    const auto list = buttons();
    // A press on a disabled button or past the last one is ignored entirely: nothing is held and
    // the focus does not move.
    if (i < 0 || !isButtonEnabled(list[i]))
        return;
    m_pressed = i;
    m_pressedDown = true;
    m_focus = i;
    update();
}

void MediaPlayerBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click counts as another press, so two quick clicks give two ClickButton calls, each
    // on its release.
    mousePressEvent(event);
}

void MediaPlayerBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed < 0)
        return;
    // The bar is repainted only when the pointer crosses the held button's edge, not on every
    // move.
    const bool over = buttonRect(m_pressed).contains(event->position().toPoint());
    if (over != m_pressedDown) {
        m_pressedDown = over;
        update();
    }
}

void MediaPlayerBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The bar has no menu of its own: the request goes to the window beneath.
        if (auto *host = qobject_cast<ControlHost *>(parentWidget()))
            HandlerGuard::run([&] {
                host->popupAt(mapToParent(event->position().toPoint()), event->globalPosition().toPoint());
            });
        return;
    }
    if (event->button() != Qt::LeftButton || m_pressed < 0)
        return;
    const int i = m_pressed;
    const bool over = buttonRect(i).contains(event->position().toPoint());
    // The held state is cleared before ClickButton runs, so the handler finds the bar idle. The
    // size check covers a visible set that shrank while the button was held.
    m_pressed = -1;
    m_pressedDown = false;
    update();
    const auto list = buttons();
    if (over && i < list.size())
        HandlerGuard::run([&] { m_player->ClickButton(list[i]); });
}

void MediaPlayerBar::keyPressEvent(QKeyEvent *event)
{
    const auto list = buttons();
    // With no visible buttons, the key is left to QWidget.
    if (list.isEmpty())
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
        // Adding the size keeps the result non-negative: with 4 buttons, Left from 0 gives
        // (0+4-1)%4 = 3.
        m_focus = (m_focus + int(list.size()) - 1) % int(list.size());
        update();
        return;
    case Qt::Key_Right:
        m_focus = (m_focus + 1) % int(list.size());
        update();
        return;
    case Qt::Key_Space:
        // m_focus can lie past the end after VisibleButtons shrinks; Space then does nothing until
        // an arrow wraps it back, for example Right from 7 with 3 buttons gives 2.
        if (m_focus < list.size() && isButtonEnabled(list[m_focus]))
            HandlerGuard::run([&] { m_player->ClickButton(list[m_focus]); });
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MediaPlayerBar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repainting on focus changes shows or hides the dotted rectangle.
    update();
}

void MediaPlayerBar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void MediaPlayerBar::contextMenuEvent(QContextMenuEvent *event)
{
    // Mouse requests were handled on the release; the keyboard's goes up the chain.
    if (event->reason() == QContextMenuEvent::Mouse)
        event->accept();
    else
        event->ignore();
}
