#pragma once
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;

// Building menus at run time. A container is a pop-up menu (QMenu) or a
// submenu item (a QAction with a menu); a plain item cannot hold others.
// Images come from the main window's general image list; an item's tag is
// its data().

using MenuClick = std::function<void(QAction *sender)>;

// Adds Item to Container; a plain item or anything else shows a message
// ("control (" + name + ") is not supported" / "control is not supported")
// and adds nothing (false).
bool TBAddToMenu(QObject *container, QAction *item);
// "-" adds a separator and ignores the rest; otherwise a new item with the
// caption, hint, image (when ImageIndex >= 0), enabled and checked states,
// tag and click handler. The new item, or nullptr.
QAction *TBAddMenuItem(QObject *container, const QString &caption, const QString &hint, const MenuClick &onClick,
                       int tag, int imageIndex = -1, bool checked = false, bool enabled = true);
// A new submenu item; its menu's opening runs OnPopup.
QAction *TBAddSubmenu(QObject *container, const QString &caption, const QString &hint, const MenuClick &onPopup,
                      int tag, int imageIndex = -1, bool enabled = true);
// A submenu holding a copy of every separator and item of Source.
QAction *TBCopySubmenu(QObject *container, const QString &caption, const QString &hint, QMenu *source, int tag,
                       int imageIndex = -1, bool enabled = true);
QAction *TBAddSeparator(QObject *container);
// Deletes every item of a menu or submenu item, first to last.
void TBClearMenuItems(QObject *container);
