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

// Menus made accessible by makeMenuAccessible() carry this property; a
// context menu also names the window it was opened from.
constexpr char kAccessibleMenu[] = "kavroAccessibleMenu";
constexpr char kMenuOpener[] = "kavroMenuOpener";

bool isOurMenu(const QObject *object)
{
    return object && object->property(kAccessibleMenu).toBool();
}

QWidget *openerOf(const QMenu *menu)
{
    return qobject_cast<QWidget *>(menu->property(kMenuOpener).value<QObject *>());
}

// The context menus `window` has open. Qt counts no popup among the
// application's children, so a window lists those opened from it as its own.
QList<QMenu *> openMenus(const QWidget *window)
{
    QList<QMenu *> menus;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible() && isOurMenu(menu) && openerOf(menu) == window)
            menus.append(menu);
    return menus;
}

// What announce() last told of a window: an object of the window's own,
// read as a notification named by the text. It has no widget and is never
// drawn.
class Announcement : public QObject
{
public:
    explicit Announcement(QWidget *window) : QObject(window) { setObjectName(QString::fromLatin1(kName)); }
    static Announcement *of(const QWidget *window)
    {
        return dynamic_cast<Announcement *>(window->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }
    QWidget *window() const { return static_cast<QWidget *>(parent()); }

    QString text;

private:
    static constexpr char kName[] = "kavroAnnouncement";
};

class NotificationAccessible : public QAccessibleInterface
{
public:
    explicit NotificationAccessible(Announcement *announcement) : m_announcement(announcement) {}

    bool isValid() const override { return !m_announcement.isNull(); }
    QObject *object() const override { return m_announcement; }
    QWindow *window() const override { return isValid() ? m_announcement->window()->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return isValid() ? QAccessible::queryAccessibleInterface(m_announcement->window()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_announcement->text : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // No box of its own: a point at the window's top-left corner.
    QRect rect() const override
    {
        return isValid() ? QRect(m_announcement->window()->mapToGlobal(QPoint(0, 0)), QSize()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        if (!isValid() || !m_announcement->window()->isVisible())
            s.invisible = true;
        return s;
    }

private:
    QPointer<Announcement> m_announcement;
};

// A window with graphic controls: Qt's own view of the widget, with the
// listed graphic controls after its child widgets, then the context menus
// opened from it while they are shown, then its last announcement.
class HostAccessible : public QAccessibleWidget
{
public:
    explicit HostAccessible(ControlHost *host)
        : QAccessibleWidget(host, host->isWindow() ? QAccessible::Window : QAccessible::Pane)
    {
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(extraChildren().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const QObjectList list = extraChildren();
        index -= widgets;
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QObject *object = child ? child->object() : nullptr;
        if (const qsizetype at = object ? extraChildren().indexOf(object) : -1; at >= 0)
            return QAccessibleWidget::childCount() + int(at);
        if (auto *c = qobject_cast<TControl *>(object); c && !c->isWindowed())
            return -1;
        return QAccessibleWidget::indexOfChild(child);
    }
    // A window stays active while a context menu opened from it is shown, as it
    // looks: the menu's grab of the keyboard can deactivate it for Qt, and a
    // screen reader ignores the focus of a menu in a window that is not active.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->isWindow() && !openMenus(widget()).isEmpty())
            s.active = true;
        return s;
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
    // The children that are no child widgets: the graphic controls, the open
    // context menus, the announcement.
    QObjectList extraChildren() const
    {
        QObjectList list;
        for (TControl *c : graphics())
            list.append(c);
        for (QMenu *menu : openMenus(widget()))
            list.append(menu);
        if (Announcement *a = Announcement::of(widget()); a && !a->text.isEmpty())
            list.append(a);
        return list;
    }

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

    // A context menu belongs to the window it was opened from, a sub-menu to
    // the item that opens it: screen readers take a shown object that is
    // nobody's child for a dead one, and do not announce its focus.
    QAccessibleInterface *parent() const override
    {
        if (QWidget *opener = openerOf(menu()))
            return QAccessible::queryAccessibleInterface(opener);
        if (menuListing(menu()->menuAction()))
            return QAccessible::queryAccessibleInterface(menu()->menuAction());
        return QAccessibleWidget::parent();
    }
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
    if (auto *announcement = dynamic_cast<Announcement *>(object))
        return new NotificationAccessible(announcement);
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

void makeMenuAccessible(QMenu *menu, QWidget *opener)
{
    menu->setProperty(kAccessibleMenu, true);
    if (opener)
        menu->setProperty(kMenuOpener, QVariant::fromValue<QObject *>(opener));
}

void announce(QWidget *window, const QString &text)
{
    Announcement *announcement = Announcement::of(window);
    const bool added = !announcement || announcement->text.isEmpty();
    if (!announcement)
        announcement = new Announcement(window);
    announcement->text = text;
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    // Listed from now on; its new name goes with the name's change event (so
    // that a reader's copy of it is brought up to date), then it is told shown,
    // which is what a screen reader says a notification on.
    if (added) {
        QAccessibleEvent created(announcement, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
    QAccessibleEvent renamed(announcement, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void announceMenuOpened(QMenu *menu)
{
    if (!QAccessible::isActive() || !menu->isVisible() || menu->activeAction())
        return;
    QAccessibleEvent event(menu, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void announceMenuClosed(QMenu *menu)
{
    QWidget *opener = openerOf(menu);
    if (!QAccessible::isActive() || !opener || !opener->isActiveWindow())
        return;
    QAccessibleEvent event(opener, QAccessible::Focus);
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
