// What assistive technology sees of graphic controls: they have no widget, so
// the window that paints them lists them as its own accessible children.
#pragma once

class QMenu;

// Makes Qt's accessibility ask us about windows that hold graphic controls
// and about the graphic controls themselves. Called once at start-up.
void installAccessibility();

// Has `menu`, a popup menu built from menu items, read as a menu: a popup menu
// whose items are menu items named by their captions, an item with a
// sub-menu told as such, and each item's access key and shortcut as its key
// binding in the form screen readers read ("<access key>;<path>;<shortcut>").
void makeMenuAccessible(QMenu *menu);
// Tells assistive technology that `menu` has just opened with no item
// chosen yet, so that it is announced as a screen reader announces focus.
void announceMenuOpened(QMenu *menu);
// Tells assistive technology that the item opening `subMenu` now reads as
// expanded or collapsed.
void announceSubMenuShown(QMenu *subMenu);
