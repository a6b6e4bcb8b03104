// Accessible interfaces for graphic controls and for the windows that paint them.
#include "platform/controls/accessibility.h"

#include "platform/core/guard.h"
#include "platform/controls/controls.h"
#include "platform/controls/gauges.h"
#include "platform/controls/menus.h"
#include "platform/controls/stdctrls.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

// The name a graphic control is announced by: its own accessible name, or a
// label's caption. Controls without one are decoration and stay unlisted.
QString nameOf(const TControl *c)
{
    if (!c->AccessibleName().isEmpty())
        return c->AccessibleName();
    if (qobject_cast<const TLabel *>(c))
        return c->Caption();
    return {};
}

bool listed(const TControl *c)
{
    return !c->isWindowed() && c->Visible() && !nameOf(c).isEmpty();
}

QAccessible::Role roleOf(const TControl *c)
{
    switch (c->AccessibleRole()) {
    case TControl::arButton: return QAccessible::Button;
    case TControl::arProgressBar: return QAccessible::ProgressBar;
    case TControl::arTitleBar: return QAccessible::TitleBar;
    case TControl::arGrip: return QAccessible::Grip;
    case TControl::arGraphic: return QAccessible::Graphic;
    case TControl::arDefault: break;
    }
    if (qobject_cast<const TLabel *>(c))
        return QAccessible::StaticText;
    if (qobject_cast<const TGauge *>(c))
        return QAccessible::ProgressBar;
    return QAccessible::Graphic;
}

class GraphicAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface
{
public:
    explicit GraphicAccessible(TControl *control) : m_control(control) {}

    bool isValid() const override { return m_control && m_control->Parent() && m_control->Parent()->widget(); }
    QObject *object() const override { return m_control; }
    QWindow *window() const override
    {
        return isValid() ? m_control->Parent()->widget()->window()->windowHandle() : nullptr;
    }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return isValid() ? QAccessible::queryAccessibleInterface(m_control->Parent()->widget()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!m_control)
            return {};
        switch (t) {
        case QAccessible::Name: return nameOf(m_control);
        case QAccessible::Description: return m_control->AccessibleDescription();
        case QAccessible::Value:
            if (const auto *g = gauge())
                return QStringLiteral("%1%").arg(g->PercentDone());
            return {};
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    // The control's box on the screen, cut to the window that paints it.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QWidget *host = m_control->Parent()->widget();
        const QRect box = m_control->BoundsRect() & host->rect();
        return QRect(host->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return roleOf(m_control); }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid() || !m_control->Visible() || !m_control->Parent()->widget()->isVisible())
            s.invisible = true;
        if (m_control && !m_control->Enabled())
            s.disabled = true;
        if (role() == QAccessible::Graphic || role() == QAccessible::StaticText || role() == QAccessible::ProgressBar)
            s.readOnly = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && role() == QAccessible::Button)
            return static_cast<QAccessibleActionInterface *>(this);
        if (type == QAccessible::ValueInterface && gauge())
            return static_cast<QAccessibleValueInterface *>(this);
        return nullptr;
    }

    // A button's press issues its click, as a mouse click would.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && m_control && m_control->Enabled())
            HandlerGuard::run([this] { m_control->Click(); });
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The gauge's value is its percentage.
    QVariant currentValue() const override { return gauge() ? QVariant(gauge()->PercentDone()) : QVariant(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const TGauge *gauge() const { return qobject_cast<const TGauge *>(m_control.data()); }

    QPointer<TControl> m_control;
};

// A window with graphic controls: Qt's own view of the widget, with the
// listed graphic controls after its child widgets.
class HostAccessible : public QAccessibleWidget
{
public:
    explicit HostAccessible(ControlHost *host)
        : QAccessibleWidget(host, host->isWindow() ? QAccessible::Window : QAccessible::Pane)
    {
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(graphics().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const QList<TControl *> list = graphics();
        index -= widgets;
        return index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (auto *c = qobject_cast<TControl *>(child ? child->object() : nullptr); c && !c->isWindowed()) {
            const qsizetype at = graphics().indexOf(c);
            return at < 0 ? -1 : QAccessibleWidget::childCount() + int(at);
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    // A point over a graphic control finds the one the mouse would reach.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const auto *host = static_cast<ControlHost *>(widget());
        const QPoint local = host->mapFromGlobal(QPoint(x, y));
        if (QWidget *w = host->childAt(local); !w || w == host) {
            TControl *c = host->control()->ControlAtPos(local);
            if (c && listed(c))
                return QAccessible::queryAccessibleInterface(c);
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The listed graphic controls in reading order, as they stand rather than
    // as they were made: rows from the top down, each row from left to right,
    // where controls whose boxes overlap in height share a row.
    QList<TControl *> graphics() const
    {
        QList<TControl *> list;
        for (TControl *c : static_cast<ControlHost *>(widget())->control()->Controls())
            if (listed(c))
                list.append(c);
        std::stable_sort(list.begin(), list.end(), [](const TControl *a, const TControl *b) { return a->Top() < b->Top(); });
        for (auto row = list.begin(); row != list.end();) {
            auto end = row + 1;
            for (int bottom = (*row)->Top() + (*row)->Height(); end != list.end() && (*end)->Top() < bottom; ++end)
                bottom = std::max(bottom, (*end)->Top() + (*end)->Height());
            std::stable_sort(row, end, [](const TControl *a, const TControl *b) { return a->Left() < b->Left(); });
            row = end;
        }
        return list;
    }
};

// Menus made accessible by makeMenuAccessible() carry this property.
constexpr char kAccessibleMenu[] = "kavroAccessibleMenu";

bool isOurMenu(const QObject *object)
{
    return object && object->property(kAccessibleMenu).toBool();
}

// The menu that lists `action` (a sub-menu's item is listed by its parent).
QMenu *menuListing(const QAction *action)
{
    for (QObject *o : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o); menu && menu != action->menu() && isOurMenu(menu))
            return menu;
    return nullptr;
}

// A caption as it is read: the '&' that marks its access key dropped, "&&" read as '&'.
QString readCaption(const QString &text, QChar *accessKey = nullptr)
{
    QString read;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && accessKey && accessKey->isNull())
                *accessKey = text[i].toUpper();
        }
        read += text[i];
    }
    return read;
}

// One entry of one of our menus: an item, a separator, or the item that opens
// a sub-menu (which holds the sub-menu as its one child).
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuItemAccessible(QMenu *menu, QAction *action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return isValid() ? m_menu->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *sub = child(0);
        return sub && sub->rect().contains(x, y) ? sub : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return isValid() ? QAccessible::queryAccessibleInterface(m_menu.data()) : nullptr;
    }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && subMenu() ? QAccessible::queryAccessibleInterface(subMenu()) : nullptr;
    }
    int childCount() const override { return subMenu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && subMenu() && child->object() == subMenu() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || m_action->isSeparator())
            return {};
        switch (t) {
        case QAccessible::Name: return readCaption(m_action->text());
        case QAccessible::Accelerator: return shortcutText();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect box = m_menu->actionGeometry(m_action);
        return QRect(m_menu->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override
    {
        return isValid() && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        if (!m_menu->isVisible() || !m_action->isVisible())
            s.invisible = true;
        if (m_action->isSeparator() || !m_action->isEnabled()) {
            s.disabled = true;
        } else {
            s.focusable = true;
            s.selectable = true;
        }
        if (m_menu->activeAction() == m_action && m_menu->isVisible())
            s.focused = s.selected = true;
        if (QMenu *sub = subMenu()) {
            // As the desktop's own menus tell an item that opens a sub-menu.
            s.hasPopup = true;
            s.expandable = true;
            s.expanded = sub->isVisible();
            s.collapsed = !sub->isVisible();
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && isValid() && !m_action->isSeparator())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // An item is pressed as if chosen; a sub-menu's item opens or closes it.
    QStringList actionNames() const override { return {subMenu() ? showMenuAction() : pressAction()}; }
    void doAction(const QString &action) override
    {
        if (!isValid() || !m_action->isEnabled())
            return;
        if (action == pressAction() && !subMenu())
            m_action->trigger();
        else if (action == showMenuAction() && subMenu())
            subMenu()->isVisible() ? subMenu()->hide() : m_menu->setActiveAction(m_action);
    }
    QStringList keyBindingsForAction(const QString &) const override
    {
        QChar accessKey;
        readCaption(m_action ? m_action->text() : QString(), &accessKey);
        const QString shortcut = shortcutText();
        if (accessKey.isNull() && shortcut.isEmpty())
            return {};
        // One binding, in the three parts screen readers take apart.
        return {QString(accessKey.isNull() ? QString() : QString(accessKey)) + u";;" + shortcut};
    }

private:
    QMenu *subMenu() const { return isValid() ? m_action->menu() : nullptr; }
    QString shortcutText() const
    {
        // Written as the menu shows it.
        return isValid() ? TMenuItem::shortCutToText(m_action->shortcut()) : QString();
    }

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// One of our popup menus: its entries in the order shown. While it is open
// with no entry chosen it holds the focus itself, as it has just been opened.
class MenuAccessible : public QAccessibleWidget
{
public:
    explicit MenuAccessible(QMenu *menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        auto *action = qobject_cast<QAction *>(child ? child->object() : nullptr);
        return action ? int(menu()->actions().indexOf(action)) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        QAction *active = menu()->activeAction();
        return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.focused = menu()->isVisible() && !menu()->activeAction() && QApplication::activePopupWidget() == menu();
        return s;
    }

private:
    QMenu *menu() const { return static_cast<QMenu *>(widget()); }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *menu = qobject_cast<QMenu *>(object); menu && isOurMenu(menu))
        return new MenuAccessible(menu);
    if (auto *action = qobject_cast<QAction *>(object))
        if (QMenu *menu = menuListing(action))
            return new MenuItemAccessible(menu, action);
    if (auto *host = qobject_cast<ControlHost *>(object))
        return new HostAccessible(host);
    if (auto *c = qobject_cast<TControl *>(object); c && !c->isWindowed())
        return new GraphicAccessible(c);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&factory);
        installed = true;
    }
}

void makeMenuAccessible(QMenu *menu)
{
    menu->setProperty(kAccessibleMenu, true);
}

void announceMenuOpened(QMenu *menu)
{
    if (!QAccessible::isActive() || !menu->isVisible() || menu->activeAction())
        return;
    QAccessibleEvent event(menu, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void announceSubMenuShown(QMenu *subMenu)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.expanded = changed.collapsed = true;
    QAccessibleStateChangeEvent event(subMenu->menuAction(), changed);
    QAccessible::updateAccessibility(&event);
}
