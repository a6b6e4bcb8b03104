// TControl and TWinControl: geometry, visibility, fonts, tab order and painting graphic controls in creation order.
#include "platform/controls/controls.h"

#include <QAccessible>
#include <QPainter>

using namespace Qt::StringLiterals;

// --- TControl ----------------------------------------------------------------

TControl::TControl(TComponent *owner) : TComponent(owner), m_font(new TFont(this))
{
    // Any direct change to this control's font ends its following of the parent's font. Copies
    // made from the parent block this signal, so they keep the flag set.
    connect(m_font, &TFont::changed, this, [this] {
        m_parentFont = false;
        fontChanged();
    });
}

void TControl::setAccessibleDescription(const QString &text)
{
    // Equal text returns early, so no accessibility event is raised for a no-op.
    if (text == m_accessibleDescription)
        return;
    m_accessibleDescription = text;
    // A widget tells its own change; a graphic control's is told here.
    if (QWidget *w = isWindowed() ? static_cast<TWinControl *>(this)->widget() : nullptr) {
        w->setAccessibleDescription(text);
    } else if (QAccessible::isActive()) {
        // A graphic control has no widget, so the event names the control object itself. It is
        // raised only while some accessibility client is active.
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Leaving the parent's list keeps painting and ControlAtPos from reaching a destroyed control. A
// visible graphic control also has its old box repainted, so the parent's background covers it.
TControl::~TControl()
{
    if (m_parent) {
        m_parent->m_controls.removeOne(this);
        if (!isWindowed() && m_visible)
            m_parent->InvalidateRect(m_bounds);
    }
}

// For a visible graphic control, both the old and the new box are repainted. For example, a move
// from (0,0,10,10) to (20,0,10,10) erases the first spot and draws the second. Windowed controls
// skip this; their widget is moved by TWinControl::SetBounds.
void TControl::SetBounds(int left, int top, int width, int height)
{
    const QRect old = m_bounds;
    m_bounds = QRect(left, top, width, height);
    if (m_parent && !isWindowed() && m_visible && old != m_bounds) {
        m_parent->InvalidateRect(old);
        m_parent->InvalidateRect(m_bounds);
    }
}

void TControl::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // Repainting the box serves both ways: showing draws the control, and hiding lets the parent's
    // fill erase it.
    if (m_parent && !isWindowed())
        m_parent->InvalidateRect(m_bounds);
}

void TControl::setEnabled(bool enabled)
{
    m_enabled = enabled;
    Invalidate();
}

void TControl::setColor(const QColor &color)
{
    m_color = color;
    Invalidate();
}

void TControl::setParentFont(bool v)
{
    // Turning this on copies the parent's font with the font's signals blocked, so the change
    // handler cannot clear the flag just set. fontChanged is then called directly. Turning it off
    // only stops later copies.
    m_parentFont = v;
    if (v && m_parent) {
        QSignalBlocker block(m_font);
        m_font->assign(*m_parent->Font());
        fontChanged();
    }
}

void TControl::setCaption(const QString &caption)
{
    m_caption = caption;
    Invalidate();
}

void TControl::setParent(TWinControl *parent)
{
    if (m_parent == parent)
        return;
    // The old parent repaints the box whether or not the control was visible. The new parent
    // appends the control last, so it paints on top and is the first one ControlAtPos finds.
    if (m_parent) {
        m_parent->m_controls.removeOne(this);
        m_parent->InvalidateRect(m_bounds);
    }
    m_parent = parent;
    if (parent) {
        parent->m_controls.append(this);
        if (m_parentFont) {
            QSignalBlocker block(m_font);
            m_font->assign(*parent->Font());
        }
        Invalidate();
    }
}

void TControl::Invalidate()
{
    if (m_parent && m_visible)
        m_parent->InvalidateRect(m_bounds);
}

QByteArray TControl::eventSignature(const QByteArray &event) const
{
    // Unknown event names fall through to TComponent's signatures.
    if (event == "OnClick" || event == "OnDblClick" || event == "OnMouseEnter"
        || event == "OnMouseLeave")
        return kNotifySignature;
    if (event == "OnMouseDown" || event == "OnMouseUp")
        return kMouseSignature;
    return TComponent::eventSignature(event);
}

void TControl::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    fire("OnMouseDown", button, shift, x, y);
}

void TControl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    fire("OnMouseUp", button, shift, x, y);
}

void TControl::Click()
{
    fire("OnClick");
}

void TControl::MouseEnter()
{
    fire("OnMouseEnter");
}

void TControl::MouseLeave()
{
    fire("OnMouseLeave");
}

namespace {
// The dynamic property of a widget that names the control it stands for.
constexpr char kControlProperty[] = "kavroControl";
} // namespace

TControl *TControl::of(const QWidget *widget)
{
    // A null widget, or one without the property, gives nullptr.
    return widget ? qobject_cast<TControl *>(widget->property(kControlProperty).value<QObject *>()) : nullptr;
}

void TControl::linkWidget(QWidget *widget, TControl *control)
{
    // An invalid value removes the property.
    widget->setProperty(kControlProperty, control ? QVariant::fromValue<QObject *>(control) : QVariant());
}

// --- TWinControl -------------------------------------------------------------

TWinControl::TWinControl(TComponent *owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Owned components go while this window still exists, so each takes its
    // own widget down itself.
    DestroyComponents();
    // Remaining children lose their parent pointer so their own destructors do not touch this
    // window's list.
    for (TControl *c : std::as_const(m_controls))
        c->m_parent = nullptr;
    delete m_widget.data();
}

void TWinControl::setWidget(QWidget *widget)
{
    m_widget = widget;
    linkWidget(widget, this);
    // The widget's object name follows the component's name from now on.
    widget->setObjectName(Name());
    connect(this, &QObject::objectNameChanged, widget, [widget](const QString &name) { widget->setObjectName(name); });
    applyGeometry();
    // A new widget starts hidden; it is shown only through setVisible or setParent once it has a
    // parent.
    widget->setVisible(false);
}

TControl *TWinControl::ControlAtPos(QPoint pos, bool enabledOnly) const
{
    // Controls are searched from last to first, so where boxes overlap, the one painted last (on
    // top) wins. Windowed children are skipped because their own widgets get the mouse.
    for (auto it = m_controls.crbegin(); it != m_controls.crend(); ++it) {
        TControl *c = *it;
        if (c->isWindowed() || !c->Visible() || (enabledOnly && !c->Enabled()))
            continue;
        if (c->BoundsRect().contains(pos))
            return c;
    }
    return nullptr;
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    applyGeometry();
}

void TWinControl::applyGeometry()
{
    if (m_widget)
        m_widget->setGeometry(BoundsRect());
}

void TWinControl::setVisible(bool visible)
{
    TControl::setVisible(visible);
    // Without a parent the widget stays hidden, whatever Visible says.
    if (m_widget && Parent())
        m_widget->setVisible(visible);
}

void TWinControl::setEnabled(bool enabled)
{
    TControl::setEnabled(enabled);
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void TWinControl::setParent(TWinControl *parent)
{
    TControl::setParent(parent);
    if (m_widget) {
        // After reparenting, geometry is applied again and visibility is recomputed from having a
        // parent and Visible. The new parent's tab chain is then rebuilt to include this widget.
        m_widget->setParent(parent ? parent->widget() : nullptr);
        applyGeometry();
        m_widget->setVisible(parent && Visible());
        if (parent)
            parent->applyTabOrder();
    }
}

void TWinControl::Invalidate()
{
    if (m_widget)
        m_widget->update();
}

void TWinControl::InvalidateRect(const QRect &rect)
{
    if (m_widget)
        m_widget->update(rect);
}

bool TWinControl::insertChild(TComponent *child)
{
    // Controls are placed on this one; other components only live in its block.
    if (auto *control = qobject_cast<TControl *>(child))
        control->setParent(this);
    return true;
}

void TWinControl::setTabOrder(int order)
{
    m_tabOrder = order;
    if (Parent())
        Parent()->applyTabOrder();
}

void TWinControl::setTabStop(bool stop)
{
    m_tabStop = stop;
    if (m_widget)
        m_widget->setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
}

void TWinControl::applyTabOrder()
{
    QList<TWinControl *> order;
    for (TControl *c : std::as_const(m_controls))
        if (auto *w = qobject_cast<TWinControl *>(c); w && w->widget())
            order.append(w);
    // The stable sort keeps creation order among equal TabOrder values. For example, orders 2, 0,
    // 1 are chained as 0→1→2 by linking each neighbouring pair.
    std::stable_sort(order.begin(), order.end(), [](TWinControl *a, TWinControl *b) {
        return a->TabOrder() < b->TabOrder();
    });
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
}

void TWinControl::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    return m_widget && m_widget->hasFocus();
}

void TWinControl::fontChanged()
{
    // Children that follow this font copy it again; a child that set its own font is left alone.
    for (TControl *c : std::as_const(m_controls))
        if (c->ParentFont())
            c->setParentFont(true);
    if (m_widget)
        m_widget->setFont(Font()->qfont());
    Invalidate();
}

void TWinControl::paintClient(QPainter &painter, const QRect &dirty)
{
    // The dirty area is first filled with the background. Graphic children then paint over it in
    // creation order. Each one is clipped to its box, cut to the client area and the dirty area,
    // and the painter is moved to the child's top-left corner. For example, a child at
    // (10,10,50,20) with dirty (0,0,30,30) gets the clip (10,10,20,20) and paints at its own
    // origin.
    painter.fillRect(dirty, Color());
    const QRect client(QPoint(0, 0), m_widget ? m_widget->size() : BoundsRect().size());
    for (TControl *c : std::as_const(m_controls)) {
        if (c->isWindowed() || !c->Visible())
            continue;
        const QRect box = c->BoundsRect() & client;
        if (!box.intersects(dirty))
            continue;
        painter.save();
        painter.setClipRect(box & dirty);
        painter.translate(c->BoundsRect().topLeft());
        c->Paint(painter);
        painter.restore();
    }
}
