/*
 * Builds and clears menus at run time for containers that are either a QMenu or an action with a
 * submenu. MenuOf reduces both kinds to the QMenu that takes the items, and OwnerOf picks the
 * parent for new objects. The adding functions create an action, give it its shared properties and
 * pass it to TBAddToMenu, deleting it again if the container is refused. TBClearMenuItems relies
 * on the same ownership to tell which items to delete.
 */
#include "shared/ui/MenuBuilder.h"

#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QMenu>

namespace {
// The menu that holds a container's items, or nullptr.
QMenu *MenuOf(QObject *container)
{
    if (auto *menu = qobject_cast<QMenu *>(container))
        return menu;
    if (auto *action = qobject_cast<QAction *>(container))
        return action->menu();
    return nullptr;
}

// The container's parent, or the container itself when it has none. For a submenu's action the
// parent is the submenu's own QMenu.
QObject *OwnerOf(QObject *container) { return container ? container->parent() ? container->parent() : container : nullptr; }

void SetCommon(QAction *a, const QString &hint, int tag, int imageIndex, bool enabled)
{
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setData(tag);
    if (imageIndex >= 0)
        a->setIcon(ImageRegistry::Icon(ImageList::Grid, imageIndex));
    a->setEnabled(enabled);
}
}

bool TBAddToMenu(QObject *container, QAction *item)
{
    if (QMenu *menu = MenuOf(container)) {
        menu->addAction(item);
        return true;
    }
    if (auto *plain = qobject_cast<QAction *>(container))
        ShowMessage(QStringLiteral("control (") + plain->objectName() + QStringLiteral(") is not supported"));
    else
        ShowMessage(QStringLiteral("control is not supported"));
    return false;
}

QAction *TBAddMenuItem(QObject *container, const QString &caption, const QString &hint, const MenuClick &onClick,
                       int tag, int imageIndex, bool checked, bool enabled)
{
    // A separator skips TBAddToMenu, so a container that cannot hold items gives nullptr here
    // without a message.
    if (caption == QLatin1String("-"))
        return TBAddSeparator(container);
    auto *a = new QAction(caption, OwnerOf(container));
    SetCommon(a, hint, tag, imageIndex, enabled);
    // Only an item that starts checked is made checkable; others must be made so by the caller.
    if (checked) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    // The action is also the connection's context, so the handler goes away together with it.
    if (onClick)
        QObject::connect(a, &QAction::triggered, a, [a, onClick] { onClick(a); });
    if (!TBAddToMenu(container, a)) {
        delete a;
        return nullptr;
    }
    return a;
}

QAction *TBAddSubmenu(QObject *container, const QString &caption, const QString &hint, const MenuClick &onPopup,
                      int tag, int imageIndex, bool enabled)
{
    auto *menu = new QMenu(caption);
    auto *a = menu->menuAction();
    // Passing the window flags along keeps the menu a pop-up; setParent without them would turn it
    // into an embedded child widget.
    menu->setParent(qobject_cast<QWidget *>(OwnerOf(container)), menu->windowFlags());
    SetCommon(a, hint, tag, imageIndex, enabled);
    // Runs before the menu appears, so the handler can still fill or change it.
    if (onPopup)
        QObject::connect(menu, &QMenu::aboutToShow, a, [a, onPopup] { onPopup(a); });
    if (!TBAddToMenu(container, a)) {
        // The menu owns its menuAction, so deleting the menu removes both.
        delete menu;
        return nullptr;
    }
    return a;
}

// Copies the state of the source's items as it is now; later changes of text, icon or enabled
// state do not reach the copies. Items with submenus are left out. Without a source the new
// submenu stays empty.
QAction *TBCopySubmenu(QObject *container, const QString &caption, const QString &hint, QMenu *source, int tag,
                       int imageIndex, bool enabled)
{
    QAction *sub = TBAddSubmenu(container, caption, hint, MenuClick(), tag, imageIndex, enabled);
    if (!sub || !source)
        return sub;
    for (QAction *item : source->actions()) {
        if (item->isSeparator()) {
            TBAddSeparator(sub);
            continue;
        }
        if (item->menu())
            continue;   // only plain items are copied
        auto *copy = new QAction(item->icon(), item->text(), sub->menu());
        copy->setToolTip(item->toolTip());
        copy->setStatusTip(item->statusTip());
        copy->setData(item->data());
        copy->setCheckable(item->isCheckable());
        copy->setChecked(item->isChecked());
        copy->setEnabled(item->isEnabled());
        // The copy runs the original's handlers.
        QObject::connect(copy, &QAction::triggered, item, &QAction::trigger);
        sub->menu()->addAction(copy);
    }
    return sub;
}

QAction *TBAddSeparator(QObject *container)
{
    QMenu *menu = MenuOf(container);
    return menu ? menu->addSeparator() : nullptr;
}

void TBClearMenuItems(QObject *container)
{
    QMenu *menu = MenuOf(container);
    if (!menu)
        return;
    // The list is taken beforehand because removeAction changes the menu's own.
    const QList<QAction *> items = menu->actions();
    for (QAction *a : items) {
        menu->removeAction(a);
        // Actions owned elsewhere are only taken out, since other menus or toolbars may still use
        // them. deleteLater lets an item's own handler clear the menu it was clicked in.
        if (a->parent() == menu || a->parent() == OwnerOf(container) || a->isSeparator())
            a->deleteLater();
    }
}
