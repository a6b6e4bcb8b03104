// What assistive technology sees of graphic controls: they have no widget, so
// the window that paints them lists them as its own accessible children.
#pragma once

class QMenu;
class QString;
class QWidget;

// Makes Qt's accessibility ask us about windows that hold graphic controls
// and about the graphic controls themselves. Called once at start-up.
void installAccessibility();

// Has `menu`, a popup menu built from menu items, read as a menu: a popup menu
// whose items are menu items named by their captions, an item with a
// sub-menu told as such, and each item's access key and shortcut as its key
// binding in the form screen readers read ("<access key>;<path>;<shortcut>").
// A context menu names the window it opens from as `opener`: while shown, it
// reads as that window's child.
void makeMenuAccessible(QMenu *menu, QWidget *opener = nullptr);
// Tells assistive technology that `menu` has just opened with no item
// chosen yet, so that it is announced as a screen reader announces focus.
void announceMenuOpened(QMenu *menu);
// Tells assistive technology that the window `menu` was opened from has the
// focus again, as it has once the menu closed with nothing chosen: screen
// readers otherwise stay on the closed menu's last item and say nothing.
void announceMenuClosed(QMenu *menu);
// Tells assistive technology that the item opening `subMenu` now reads as
// expanded or collapsed.
void announceSubMenuShown(QMenu *subMenu);
// Has screen readers say `text` now, once: `window` gets a child object with
// the notification role, named by the text, that is told shown. Nothing shows
// on the screen; the last text stays listed as the window's last child. Only a
// window that paints graphic controls lists it.
void announce(QWidget *window, const QString &text);
